// The table's block of sums. The texts below are written as Japanese and compiled to Shift_JIS.
#include <charconv>

#include "cli/cli_report.h"
#include "cli/corpus.h"

namespace {

// "%d" of a 64-bit count.
std::string Int(std::int64_t value) {
  char text[24];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// "%.2f": two decimals, correctly rounded from the exact double, "." as the point.
std::string Fixed2(double value) {
  char text[400];  // room for any double; no sum of 64-bit counts comes near
  return std::string(
      text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr);
}

// "%d (%.2f%)": a count and its share of divisor, the multiplication first.
std::string Share(std::int64_t count, std::int64_t divisor) {
  return Int(count) + " (" +
         Fixed2(static_cast<double>(count) * 100.0 / static_cast<double>(divisor)) + "%)";
}

// The sum of one field of TextStats.
std::int64_t Sum(const CorpusTotals& totals, std::int32_t TextStats::*field) {
  for (size_t f = 0; f < kTextStatsFields.size(); ++f) {
    if (kTextStatsFields[f].value == field) return totals.stats[f];
  }
  return 0;  // not reached: kTextStatsFields holds every field
}

}  // namespace

void FormatTotals(const CorpusTotals& totals, std::array<std::string, kLabelRows>& values,
                  std::string& warning) {
  const std::int64_t total = Sum(totals, &TextStats::total);
  const std::int64_t sentences = Sum(totals, &TextStats::sentences);
  for (std::string& value : values) value.clear();
  values[0] = Int(total);
  if (total > 0) {
    values[1] = Share(Sum(totals, &TextStats::hiragana), total);
    values[2] = Share(Sum(totals, &TextStats::katakana), total);
    values[3] = Share(Sum(totals, &TextStats::kanji), total);
    values[4] = Share(Sum(totals, &TextStats::latin), total);
    values[5] = Share(Sum(totals, &TextStats::digits), total);
    values[13] = Share(Sum(totals, &TextStats::bracketedChars), total);
  }
  if (sentences > 0) {
    const auto divisor = static_cast<double>(sentences);
    values[6] =
        Int(sentences) + " (平均文長：" + Fixed2(static_cast<double>(total) / divisor) + ")";
    values[8] = Int(Sum(totals, &TextStats::commas)) + " (文章中平均：" +
                Fixed2(static_cast<double>(Sum(totals, &TextStats::commas)) / divisor) + ")";
    values[14] = Share(Sum(totals, &TextStats::bracketedSentences), sentences);
  }
  // Every file fills its manuscriptLines + 1 lines.
  const std::int64_t lines =
      Sum(totals, &TextStats::manuscriptLines) + (totals.files - totals.failed);
  values[9] = Int(lines) + " (原稿用紙" + Int(lines / 20) + "枚と" + Int(lines % 20) + "行)";
  values[10] = Int(Sum(totals, &TextStats::lineBreaks));
  values[11] = Int(Sum(totals, &TextStats::bracketRegions));

  const std::int64_t depth = Sum(totals, &TextStats::bracketDepth);
  warning.clear();
  if (depth > 0) {
    warning = "!!鍵括弧が不正!!： <「> が <」> より" + Int(depth) + "個多いです";
  } else if (depth < 0) {
    warning = "!!鍵括弧が不正!!： <「> が <」> より" + Int(-depth) + "個少ないです";
  }
}

std::string RenderTotalTable(const CorpusTotals& totals, TableEncoding encoding) {
  std::array<std::string, kLabelRows> values;
  std::string warning;
  FormatTotals(totals, values, warning);
  const std::string heading = "合計";
  return (encoding == TableEncoding::Utf8 ? ShiftJisToUtf8(heading) : heading) + "\n" +
         RenderValues(values, warning, encoding);
}
