// The measure of --style: dialogue and narration lines, long and comma-heavy sentences, runs of
// kana, kanji and Latin and the readability, for one file and for the sums of --total.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/style_stats.h"
#include "analysis/text_stats.h"
#include "measure/aozora.h"
#include "report/measure_base.h"

// The tallies of the analysis that the style's figures are formed with.
struct StyleBasis {
  std::int64_t total = 0;      // counted characters
  std::int64_t sentences = 0;  // sentences
  std::int64_t commas = 0;     // commas
  std::int64_t kanji = 0;      // kanji
};

// The basis of one file's tallies.
StyleBasis StyleBasisOf(const TextStats& stats);

// The places of a check that the table shows; the rest are summed up in one line.
constexpr std::size_t kStylePlacesShown = 10;

// The style, followed from the text as the reader forms it, run by run; nothing without --style.
class StyleMeasure : public Measure {
 public:
  // A measure of the style as settings ask, or of nothing without settings.style.
  explicit StyleMeasure(const MeasureSettings& settings);

  void Attach(MeasureRun& run) override;
  void Take(const unsigned char* bytes, std::size_t count) override;
  void Finish(const MeasuredInput& input) override;
  TableBlock Block() const override { return TableBlock::Style; }
  void Json(JsonWriter& json) const override;
  std::size_t JsonRoom() const override;
  void Table(TextEncoding encoding, std::string& out) const override;
  void Add(const Measure& one) override;
  void TotalJson(JsonWriter& json) const override;
  void TotalTable(TextEncoding encoding, std::string& out) const override;
  void Details(nlohmann::json& details) const override;

  // What the text gave, after a read in full with --style.
  const std::optional<StyleResult>& Result() const { return result_; }

 private:
  bool on_;                              // --style was given
  StyleLimits limits_;                   // the limits the sentences and runs are checked against
  std::optional<StyleTracker> tracker_;  // follows the text, with --style
  std::optional<StyleResult> result_;    // after a read in full
  StyleCounts counts_;                   // this file's counts, or the sums
  StyleBasis basis_;                     // the tallies they are formed with, or their sums
  AozoraPlaceReader reader_;             // with --aozora: the places in the file
};

// {"dialogue_lines", "narration_lines", "runs", "readability"}: what sums over files, as the
// members of an object open in json.
void WriteStyleCounts(const StyleCounts& counts, const StyleBasis& basis, JsonWriter& json);

// The lines of 会話率 and 読みやすさ with its bands, in UTF-8.
std::string StyleCountsText(const StyleCounts& counts, const StyleBasis& basis);

// The block under one file's table: StyleCountsText, then the long sentences, comma-heavy
// sentences and long kanji runs, each with its count and the first ten places as "N行M字目" and
// "ほか K 箇所", in the table's encoding.
std::string RenderStyle(const StyleResult& style, const StyleBasis& basis,
                        const StyleLimits& limits, TextEncoding encoding);
