/*
 * Follows the style of a text while it is read, then reports it for that file or as part of a sum
 * over files. Attach registers for the text, Take passes each block to the tracker, and Finish
 * stores the result with the counts and tallies that the ratios need. The output for one file
 * depends on result_, which stays empty unless the read succeeded. For sums, Add accumulates
 * counts_ and basis_, and the total outputs form their ratios anew from these, so long files weigh
 * more than short ones.
 */
#include "report/style_measure.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "measure/codec.h"
#include "report/numbers.h"

namespace {

// The band of value against the limits of a reading: at or above high, at or below low, between.
// Each comparison is made on the exact fraction numerator / denominator against limit / scale.
const char* Band(std::int64_t numerator, std::int64_t denominator, std::int64_t high,
                 std::int64_t low, std::int64_t scale, const char* above, const char* below) {
  // Cross-multiplying avoids division and rounding, but keeps its direction only for a positive
  // denominator. With 300 kanji in 1000 characters and limits 405 and 299 in 1000, 300000 is below
  // 405000 and above 299000, so the band is the middle one. Both limits belong to the outer bands.
  if (numerator * scale >= high * denominator) return above;
  if (numerator * scale <= low * denominator) return below;
  return "普通";
}

// The heading and places of one check.
std::string PlacesText(const std::string& heading, const StylePlaces& places) {
  std::string text = heading + ": " + Number(places.count) + "箇所\n";
  // The list may hold more places than the table shows, as when all places are asked for, so the
  // table sets its own bound here.
  for (std::size_t i = 0; i < places.kept.size() && i < kStylePlacesShown; ++i) {
    text += "  " + Number(places.kept[i].line) + "行" + Number(places.kept[i].column) + "字目\n";
  }
  // The remainder is taken from count, not from the length of the list, which may have been cut
  // short: 25 places give ten lines and a rest of 15.
  if (places.count > static_cast<std::int64_t>(kStylePlacesShown)) {
    text +=
        "  ほか " + Number(places.count - static_cast<std::int64_t>(kStylePlacesShown)) + " 箇所\n";
  }
  return text;
}

}  // namespace

StyleBasis StyleBasisOf(const TextStats& stats) {
  return StyleBasis{stats.total, stats.sentences, stats.commas, stats.kanji};
}

std::string StyleCountsText(const StyleCounts& counts, const StyleBasis& basis) {
  const std::int64_t lines = counts.dialogueLines + counts.narrationLines;
  const std::string tally = "会話 " + Number(counts.dialogueLines) + "行 / 地の文 " +
                            Number(counts.narrationLines) + "行";
  std::string text = "会話率: ";
  // Without any lines the percentage would divide by zero, so the tally stands alone. Otherwise 3
  // dialogue and 5 narration lines give 37.50%.
  if (lines == 0) {
    text += tally + "\n";
  } else {
    text += Fixed2(static_cast<double>(counts.dialogueLines) * 100.0 / static_cast<double>(lines)) +
            "% (" + tally + ")\n";
  }
  const std::optional<double> score =
      Readability(basis.total, basis.sentences, basis.commas, counts);
  // Leaving here also keeps the bands below from being formed without an average sentence length.
  if (!score) return text + "読みやすさ: 文がないため出せない\n";
  // The average sentence (total / sentences) and the kanji share (kanji / total) in each reading.
  const std::int64_t t = basis.total;
  const std::int64_t s = basis.sentences;
  const std::int64_t k = basis.kanji;
  // The two readings can differ: 1020 characters in 20 sentences average 51, which is in the
  // middle band of the first reading but reaches the upper limit of the second. The last scale is
  // 1000 so that the limits 40.5% and 29.9% stay whole numbers.
  text += "読みやすさ: " + Fixed2(*score) + " (森岡: 文長 " +
          Band(t, s, 60, 35, 1, "難しい", "易しい") + ", 漢字 " +
          Band(k, t, 35, 20, 100, "難しい", "易しい") + " / 安本: 文長 " +
          Band(t, s, 51, 35, 1, "長い", "短い") + ", 漢字 " +
          Band(k, t, 405, 299, 1000, "多い", "少ない") + ")\n";
  return text;
}

std::string RenderStyle(const StyleResult& style, const StyleBasis& basis,
                        const StyleLimits& limits, TextEncoding encoding) {
  const std::string text =
      StyleCountsText(style.counts, basis) +
      PlacesText("長い文（" + Number(limits.sentence) + "字を超える）", style.longSentences) +
      PlacesText("読点の多い文（" + Number(limits.commas) + "個を超える）", style.commaHeavy) +
      PlacesText("長い漢字の連なり（" + Number(limits.kanjiRun) + "字を超える）",
                 style.longKanjiRuns);
  return encoding == TextEncoding::Utf8 ? text : Utf8ToShiftJis(text);
}

namespace {

// [[line,column],...] of places.
void WritePlaces(const StylePlaces& places, JsonWriter& json) {
  json.BeginList();
  // Writes every place kept, not just those the table shows; the bound given to the tracker
  // decides how many there are.
  for (const TextPosition& at : places.kept) {
    json.BeginList();
    json.Number(at.line);
    json.Number(at.column);
    json.EndList();
  }
  json.EndList();
}

}  // namespace

void WriteStyleCounts(const StyleCounts& counts, const StyleBasis& basis, JsonWriter& json) {
  json.Member("dialogue_lines", counts.dialogueLines);
  json.Member("narration_lines", counts.narrationLines);
  // Names are matched to counts.runs by index, so both must keep the same order. A larger
  // kRunKinds without a further name would leave a null pointer here.
  static const char* const kNames[kRunKinds] = {"hiragana", "katakana", "kanji", "latin"};
  json.Key("runs");
  json.BeginObject();
  for (int k = 0; k < kRunKinds; ++k) {
    json.Key(kNames[k]);
    json.BeginList();
    json.Number(counts.runs[k].chars);
    json.Number(counts.runs[k].runs);
    json.EndList();
  }
  json.EndObject();
  // The readability rounded to two decimals, as the table shows it; null without sentences.
  json.Key("readability");
  const std::optional<double> score =
      Readability(basis.total, basis.sentences, basis.commas, counts);
  if (score) {
    json.NumberText(Fixed2Json(*score));
  } else {
    json.Null();
  }
}

StyleMeasure::StyleMeasure(const MeasureSettings& settings)
    : on_(settings.style), limits_(settings.styleLimits) {
  // The tracker exists only with the style switched on. Unless all places are asked for, its bound
  // is the number the table shows, and the JSON lists are drawn from the same kept places.
  if (on_) tracker_.emplace(limits_, settings.allPlaces ? SIZE_MAX : kStylePlacesShown);
}

void StyleMeasure::Attach(MeasureRun& run) {
  // Not registering for the text matters as well: Take uses tracker_ without a check, and it is
  // empty when the style is off.
  if (!on_) return;
  // The places in the file, not in the text the markup filter leaves.
  if (AozoraFilter* aozora = run.Aozora()) {
    // The tracker is given the address of reader_, so this object must not move while the text is
    // being followed. The reader is set before the run is asked for text, so that the first block
    // already finds it in place.
    reader_ = AozoraPlaceReader{aozora, aozora->KeepPlaces()};
    tracker_->SetLocate(AozoraPlaceReader::Locate, &reader_);
  }
  run.TakeText(*this);
}

void StyleMeasure::Take(const unsigned char* bytes, std::size_t count) {
  tracker_->Take(bytes, count);
}

void StyleMeasure::Finish(const MeasuredInput& input) {
  // After a failed read result_ stays empty, and with it Json, Table, JsonRoom and Add pass this
  // file over.
  if (!on_ || input.result != AnalyzeOk) return;
  result_ = tracker_->Finish();
  // Copied out of the result so that one file and a sum are written from the same members.
  counts_ = result_->counts;
  basis_ = StyleBasisOf(input.stats);
}

void StyleMeasure::Json(JsonWriter& json) const {
  if (!result_) return;
  json.Key("style");
  json.BeginObject();
  WriteStyleCounts(counts_, basis_, json);
  json.Key("long_sentences");
  WritePlaces(result_->longSentences, json);
  json.Key("comma_heavy");
  WritePlaces(result_->commaHeavy, json);
  json.Key("kanji_runs");
  WritePlaces(result_->longKanjiRuns, json);
  json.Key("limits");
  json.BeginObject();
  json.Member("sentence", limits_.sentence);
  json.Member("commas", limits_.commas);
  json.Member("kanji_run", limits_.kanjiRun);
  json.EndObject();
  json.EndObject();
}

std::size_t StyleMeasure::JsonRoom() const {
  if (!result_) return 0;
  // Counts the kept places, since these are what Json writes. In compact form a place needs four
  // characters for brackets and commas, so 24 leaves 20 for its digits.
  const std::size_t places = result_->longSentences.kept.size() + result_->commaHeavy.kept.size() +
                             result_->longKanjiRuns.kept.size();
  return 400 + places * 24;
}

void StyleMeasure::Table(TextEncoding encoding, std::string& out) const {
  if (result_) out += RenderStyle(*result_, basis_, limits_, encoding);
}

void StyleMeasure::Add(const Measure& one) {
  // The cast is unchecked: the caller must pass another StyleMeasure. Only counts and tallies are
  // added, because a line and column mean nothing outside their own file.
  const auto& file = static_cast<const StyleMeasure&>(one);
  if (!file.result_) return;
  counts_.dialogueLines += file.counts_.dialogueLines;
  counts_.narrationLines += file.counts_.narrationLines;
  for (int k = 0; k < kRunKinds; ++k) {
    counts_.runs[k].chars += file.counts_.runs[k].chars;
    counts_.runs[k].runs += file.counts_.runs[k].runs;
  }
  basis_.total += file.basis_.total;
  basis_.sentences += file.basis_.sentences;
  basis_.commas += file.basis_.commas;
  basis_.kanji += file.basis_.kanji;
}

void StyleMeasure::TotalJson(JsonWriter& json) const {
  // Tests on_ rather than result_, as an object that only gathers sums has no result of its own.
  if (!on_) return;
  json.Key("style");
  json.BeginObject();
  WriteStyleCounts(counts_, basis_, json);
  json.EndObject();
}

void StyleMeasure::TotalTable(TextEncoding encoding, std::string& out) const {
  if (!on_) return;
  const std::string text = StyleCountsText(counts_, basis_);
  out += encoding == TextEncoding::Utf8 ? text : Utf8ToShiftJis(text);
}

void StyleMeasure::Details(nlohmann::json& details) const {
  // Both keys are set in every case, with an empty string and an empty object when there is no
  // result. The text is UTF-8 whatever the table uses, as the JSON library expects its strings in
  // that encoding.
  details["style"] =
      result_ ? RenderStyle(*result_, basis_, limits_, TextEncoding::Utf8) : std::string();
  // The places with the characters each spans, for the page to select:
  // {"long_sentences": [[line, column, length], ...], "comma_heavy": ..., "kanji_runs": ...}.
  nlohmann::json places = nlohmann::json::object();
  if (result_) {
    // The pairs hold pointers, so the lists themselves are not copied.
    for (const auto& [list, name] : {std::pair{&result_->longSentences, "long_sentences"},
                                     std::pair{&result_->commaHeavy, "comma_heavy"},
                                     std::pair{&result_->longKanjiRuns, "kanji_runs"}}) {
      std::vector<std::array<std::int64_t, 3>> spans;
      spans.reserve(list->kept.size());
      for (std::size_t i = 0; i < list->kept.size(); ++i) {
        // lengths runs parallel to kept and must have an entry for each kept place.
        spans.push_back({list->kept[i].line, list->kept[i].column, list->lengths[i]});
      }
      places[name] = spans;
    }
  }
  details["stylePlaces"] = places;
}
