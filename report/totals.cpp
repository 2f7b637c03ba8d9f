#include "report/totals.h"

#include <nlohmann/json.hpp>

#include "measure/codec.h"
#include "report/render.h"

namespace {

// The sum of one field of TextStats.
std::int64_t Sum(const CorpusTotals& totals, std::int32_t TextStats::*field) {
  for (size_t f = 0; f < kTextStatsFields.size(); ++f) {
    if (kTextStatsFields[f].value == field) return totals.stats[f];
  }
  return 0;  // not reached: kTextStatsFields holds every field
}

}  // namespace

Tallies TotalTallies(const CorpusTotals& totals) {
  Tallies tallies;
  tallies.counts = totals.stats;
  tallies.texts = totals.files - totals.failed;  // every file analysed fills its lines
  return tallies;
}

StyleBasis TotalStyleBasis(const CorpusTotals& totals) {
  return StyleBasis{Sum(totals, &TextStats::total), Sum(totals, &TextStats::sentences),
                    Sum(totals, &TextStats::commas), Sum(totals, &TextStats::kanji)};
}

std::string RenderTotalTable(const CorpusTotals& totals, TextEncoding encoding) {
  std::string style;
  if (totals.style) {
    style = StyleCountsText(totals.styleCounts, TotalStyleBasis(totals));
    if (encoding == TextEncoding::ShiftJis) style = Utf8ToShiftJis(style);
  }
  // How many files the sums are of, and how many of them could not be analysed.
  std::string files = "ファイル数: " + std::to_string(totals.files) + " (うち失敗 " +
                      std::to_string(totals.failed) + ")\n";
  if (encoding == TextEncoding::ShiftJis) files = Utf8ToShiftJis(files);
  return std::string(TableTextsIn(encoding).totalHeading) + "\n" + files +
         RenderTable(TotalTallies(totals), encoding) + RenderFormats(totals.formats, encoding) +
         style;
}

void AddToTotals(CorpusTotals& totals, const FileReport& report) {
  ++totals.files;
  if (report.result != AnalyzeOk) {
    ++totals.failed;
    return;
  }
  for (size_t f = 0; f < kTextStatsFields.size(); ++f) {
    totals.stats[f] += report.stats.*kTextStatsFields[f].value;
  }
  for (size_t f = 0; f < report.formats.size(); ++f) {
    if (f == totals.formats.size())
      totals.formats.push_back(FormatFigure{report.formats[f].format, {0, 0}});
    totals.formats[f].count.lines += report.formats[f].count.lines;
    totals.formats[f].count.pages += report.formats[f].count.pages;
  }
  if (report.style) {
    StyleCounts& sum = totals.styleCounts;
    sum.dialogueLines += report.style->counts.dialogueLines;
    sum.narrationLines += report.style->counts.narrationLines;
    for (int k = 0; k < kRunKinds; ++k) {
      sum.runs[k].chars += report.style->counts.runs[k].chars;
      sum.runs[k].runs += report.style->counts.runs[k].runs;
    }
  }
}

std::string RenderTotalJson(const CorpusTotals& totals) {
  nlohmann::ordered_json stats;
  for (size_t f = 0; f < kTextStatsFields.size(); ++f) {
    stats[kTextStatsFields[f].name] = totals.stats[f];
  }
  nlohmann::ordered_json total;
  total["files"] = totals.files;
  total["failed"] = totals.failed;
  total["stats"] = stats;
  if (!totals.formats.empty()) total["formats"] = FormatsJson(totals.formats);
  if (totals.style) total["style"] = StyleCountsJson(totals.styleCounts, TotalStyleBasis(totals));
  nlohmann::ordered_json line;
  line["total"] = total;
  return line.dump();
}
