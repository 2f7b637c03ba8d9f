// The table's block of sums, formatted by the same rows as one file.
#include "cli/cli_report.h"
#include "cli/codec.h"
#include "cli/corpus.h"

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

std::int64_t TotalManuscriptLines(const CorpusTotals& totals) {
  return Sum(totals, &TextStats::manuscriptLines) + TotalTallies(totals).texts;
}

StyleBasis TotalStyleBasis(const CorpusTotals& totals) {
  return StyleBasis{Sum(totals, &TextStats::total), Sum(totals, &TextStats::sentences),
                    Sum(totals, &TextStats::commas), Sum(totals, &TextStats::kanji)};
}

std::string RenderTotalTable(const CorpusTotals& totals, TableEncoding encoding) {
  std::string style;
  if (totals.style) {
    style = StyleCountsText(totals.styleCounts, TotalStyleBasis(totals));
    if (encoding == TableEncoding::ShiftJis) style = Utf8ToShiftJis(style);
  }
  if (totals.checkRules != 0) {
    style += RenderCheckCounts(totals.checkCounts, totals.checkRules, totals.checkLimits, encoding);
  }
  // How many files the sums are of, and how many of them could not be analysed.
  std::string files = "ファイル数: " + std::to_string(totals.files) + " (うち失敗 " +
                      std::to_string(totals.failed) + ")\n";
  if (encoding == TableEncoding::ShiftJis) files = Utf8ToShiftJis(files);
  return std::string(TableTextsIn(RowsEncoding(encoding)).totalHeading) + "\n" + files +
         RenderTable(TotalTallies(totals), encoding) + RenderFormats(totals.formats, encoding) +
         style;
}
