#include "report/result_format.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "report/shift_jis_texts.h"

namespace {

// The text of one row, built piece by piece.
class Line {
 public:
  Line& Text(const char* text) {
    const size_t n = std::strlen(text);
    std::memcpy(end_, text, n);
    end_ += n;
    *end_ = '\0';
    return *this;
  }

  // "%d": decimal, a minus sign when negative, no grouping.
  Line& Int(std::int64_t value) {
    end_ = std::to_chars(end_, Limit(), value).ptr;
    *end_ = '\0';
    return *this;
  }

  // "%.2f": two decimals, correctly rounded, "." as the point.
  Line& Fixed2(double value) {
    end_ = std::to_chars(end_, Limit(), value, std::chars_format::fixed, 2).ptr;
    *end_ = '\0';
    return *this;
  }

  const char* c_str() const { return text_; }

 private:
  char* Limit() { return text_ + sizeof text_ - 1; }

  char text_[96] = {};
  char* end_ = text_;
};

// count x 100 / divisor in double, the multiplication first.
double Share(std::int32_t count, std::int32_t divisor) {
  return static_cast<double>(count) * 100.0 / static_cast<double>(divisor);
}

// "%d (%.2f%)": a count and its share, for example 617 (50.00%); with no
// divisor the count alone.
void WriteShare(ResultGrid& grid, int row, std::int32_t count, std::int32_t divisor) {
  if (divisor == 0) {
    WriteRow(grid, row, Line().Int(count).c_str());
    return;
  }
  WriteRow(grid, row,
           Line().Int(count).Text(" (").Fixed2(Share(count, divisor)).Text("%)").c_str());
}

// "%d (<opening>%.2f)": a count and amount / sentences, for example
// 3 (平均文長：33.33); with no sentence the count alone.
void WriteAverage(ResultGrid& grid, int row, std::int32_t count, const char* opening,
                  std::int32_t amount, std::int32_t sentences) {
  if (sentences == 0) {
    WriteRow(grid, row, Line().Int(count).c_str());
    return;
  }
  const double average = static_cast<double>(amount) / static_cast<double>(sentences);
  WriteRow(grid, row, Line().Int(count).Text(opening).Fixed2(average).Text(")").c_str());
}

}  // namespace

void FormatResults(const TextStats& s, ResultGrid& grid) {
  WriteRow(grid, 20, Line().Int(s.total).c_str());

  WriteShare(grid, 21, s.hiragana, s.total);
  WriteShare(grid, 22, s.katakana, s.total);
  WriteShare(grid, 23, s.kanji, s.total);
  WriteShare(grid, 24, s.latin, s.total);
  WriteShare(grid, 25, s.digits, s.total);

  WriteAverage(grid, 26, s.sentences, kAverageLengthOpen, s.total, s.sentences);
  WriteAverage(grid, 28, s.commas, kCommasPerSentenceOpen, s.commas, s.sentences);

  // The lines that the text fills, as whole sheets of 20 lines and the rest.
  const std::int64_t lines = std::int64_t{s.manuscriptLines} + 1;
  WriteRow(grid, 29,
           Line()
               .Int(lines)
               .Text(kSheetsOpen)
               .Int(lines / 20)
               .Text(kSheetsAnd)
               .Int(lines % 20)
               .Text(kLinesClose)
               .c_str());

  WriteRow(grid, 30, Line().Int(s.lineBreaks).c_str());
  WriteRow(grid, 31, Line().Int(s.bracketRegions).c_str());
  WriteShare(grid, 33, s.bracketedChars, s.total);
  WriteShare(grid, 34, s.bracketedSentences, s.sentences);

  const std::int64_t depth = s.bracketDepth;
  if (depth > 0) {
    WriteRow(grid, kWarningRow,
             Line().Text(kBracketWarning).Int(depth).Text(kBracketsMore).c_str());
  } else if (depth < 0) {
    WriteRow(grid, kWarningRow,
             Line().Text(kBracketWarning).Int(-depth).Text(kBracketsFewer).c_str());
  } else {
    WriteRow(grid, kWarningRow, "");
  }
}
