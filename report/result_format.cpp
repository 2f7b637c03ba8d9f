#include "report/result_format.h"

#include "report/numbers.h"

namespace {

// "%d (%.2f%)": a count and its share of divisor, count x 100 / divisor in
// double, the multiplication first, for example 617 (50.00%); with no divisor
// the count alone.
std::string Share(std::int64_t count, std::int64_t divisor) {
  if (divisor == 0) return Number(count);
  return Number(count) + " (" +
         Fixed2(static_cast<double>(count) * 100.0 / static_cast<double>(divisor)) + "%)";
}

// "%d (<opening>%.2f)": a count and amount / sentences, for example
// 3 (平均文長：33.33); with no sentence the count alone.
std::string Average(std::int64_t count, const char* opening, std::int64_t amount,
                    std::int64_t sentences) {
  if (sentences == 0) return Number(count);
  return Number(count) + opening +
         Fixed2(static_cast<double>(amount) / static_cast<double>(sentences)) + ")";
}

// The index in kTextStatsFields of a field of TextStats.
constexpr std::size_t Field(std::int32_t TextStats::*field) {
  for (std::size_t f = 0; f < kTextStatsFields.size(); ++f) {
    if (kTextStatsFields[f].value == field) return f;
  }
  return kTextStatsFields.size();  // not reached: kTextStatsFields holds every field
}

}  // namespace

Tallies TalliesOf(const TextStats& stats) {
  Tallies tallies;
  for (std::size_t f = 0; f < kTextStatsFields.size(); ++f) {
    tallies.counts[f] = stats.*kTextStatsFields[f].value;
  }
  tallies.texts = 1;
  return tallies;
}

ResultRows FormatRows(const Tallies& tallies, TextEncoding encoding) {
  const TableTexts& t = TableTextsIn(encoding);
  const auto count = [&](std::int32_t TextStats::*field) { return tallies.counts[Field(field)]; };
  const std::int64_t total = count(&TextStats::total);
  const std::int64_t sentences = count(&TextStats::sentences);
  const std::int64_t commas = count(&TextStats::commas);

  ResultRows rows;
  std::array<std::string, kLabelRows>& v = rows.values;
  v[0] = Number(total);
  v[1] = Share(count(&TextStats::hiragana), total);
  v[2] = Share(count(&TextStats::katakana), total);
  v[3] = Share(count(&TextStats::kanji), total);
  v[4] = Share(count(&TextStats::latin), total);
  v[5] = Share(count(&TextStats::digits), total);
  v[6] = Average(sentences, t.averageLengthOpen, total, sentences);
  v[8] = Average(commas, t.commasPerSentenceOpen, commas, sentences);
  // The lines that the texts fill, as whole sheets of 20 lines and the rest.
  const std::int64_t lines = count(&TextStats::manuscriptLines) + tallies.texts;
  v[9] = Number(lines) + t.sheetsOpen + Number(lines / kLinesPerSheet) + t.sheetsAnd +
         Number(lines % kLinesPerSheet) + t.linesClose;
  v[10] = Number(count(&TextStats::lineBreaks));
  v[11] = Number(count(&TextStats::bracketRegions));
  v[13] = Share(count(&TextStats::bracketedChars), total);
  v[14] = Share(count(&TextStats::bracketedSentences), sentences);

  const std::int64_t depth = count(&TextStats::bracketDepth);
  if (depth > 0) {
    rows.warning = t.bracketWarning + Number(depth) + t.bracketsMore;
  } else if (depth < 0) {
    rows.warning = t.bracketWarning + Number(-depth) + t.bracketsFewer;
  }
  return rows;
}

void FormatResults(const TextStats& stats, ResultGrid& grid) {
  const ResultRows rows = FormatRows(TalliesOf(stats), TextEncoding::ShiftJis);
  for (int r = 0; r < kLabelRows; ++r) WriteRow(grid, kValueRow + r, rows.values[r].c_str());
  WriteRow(grid, kWarningRow, rows.warning.c_str());
}
