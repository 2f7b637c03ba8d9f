// The table's block of sums, its texts in Shift_JIS as the window's table has them.
#include <charconv>

#include "cli/cli_report.h"
#include "cli/corpus.h"
#include "report/shift_jis_texts.h"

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

// "%d (%.2f%)": a count and its share of divisor, the multiplication first; with no divisor the
// count alone.
std::string Share(std::int64_t count, std::int64_t divisor) {
  if (divisor == 0) return Int(count);
  return Int(count) + " (" +
         Fixed2(static_cast<double>(count) * 100.0 / static_cast<double>(divisor)) + "%)";
}

// "%d (<opening>%.2f)": a count and amount / sentences; with no sentence the count alone.
std::string Average(std::int64_t count, const char* opening, std::int64_t amount,
                    std::int64_t sentences) {
  if (sentences == 0) return Int(count);
  return Int(count) + opening +
         Fixed2(static_cast<double>(amount) / static_cast<double>(sentences)) + ")";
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
  values[1] = Share(Sum(totals, &TextStats::hiragana), total);
  values[2] = Share(Sum(totals, &TextStats::katakana), total);
  values[3] = Share(Sum(totals, &TextStats::kanji), total);
  values[4] = Share(Sum(totals, &TextStats::latin), total);
  values[5] = Share(Sum(totals, &TextStats::digits), total);
  values[6] = Average(sentences, kAverageLengthOpen, total, sentences);
  const std::int64_t commas = Sum(totals, &TextStats::commas);
  values[8] = Average(commas, kCommasPerSentenceOpen, commas, sentences);
  values[13] = Share(Sum(totals, &TextStats::bracketedChars), total);
  values[14] = Share(Sum(totals, &TextStats::bracketedSentences), sentences);
  // Every file fills its manuscriptLines + 1 lines.
  const std::int64_t lines =
      Sum(totals, &TextStats::manuscriptLines) + (totals.files - totals.failed);
  values[9] =
      Int(lines) + kSheetsOpen + Int(lines / 20) + kSheetsAnd + Int(lines % 20) + kLinesClose;
  values[10] = Int(Sum(totals, &TextStats::lineBreaks));
  values[11] = Int(Sum(totals, &TextStats::bracketRegions));

  const std::int64_t depth = Sum(totals, &TextStats::bracketDepth);
  warning.clear();
  if (depth > 0) {
    warning = kBracketWarning + Int(depth) + kBracketsMore;
  } else if (depth < 0) {
    warning = kBracketWarning + Int(-depth) + kBracketsFewer;
  }
}

std::string RenderTotalTable(const CorpusTotals& totals, TableEncoding encoding) {
  std::array<std::string, kLabelRows> values;
  std::string warning;
  FormatTotals(totals, values, warning);
  const std::string heading = "\215\207\214\166";  // 合計 in Shift_JIS
  return (encoding == TableEncoding::Utf8 ? ShiftJisToUtf8(heading) : heading) + "\n" +
         RenderValues(values, warning, encoding);
}
