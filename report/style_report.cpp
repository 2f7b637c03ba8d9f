/*
 * Forms the style figures of a text and writes them as JSON or as lines of text.
 * StyleTap::ReadBlock feeds the tracker while the analysis reads; the tracker's result and the
 * tallies from StyleBasisOf then go to AppendStyleJson or RenderStyle. Both build on a function
 * that needs only counts and tallies, StyleCountsJson or StyleCountsText, so the same figures can
 * be formed for sums, where places have no meaning.
 */
#include "report/style_report.h"

#include <charconv>

#include "measure/codec.h"

namespace {

std::string Number(std::int64_t value) {
  char text[24];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Two decimals, correctly rounded from the exact double, "." as the point.
std::string Fixed2(double value) {
  // The largest finite double has 309 digits before the point; with sign, point and two decimals
  // that makes 313 characters.
  char text[400];  // room for any double
  return std::string(
      text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr);
}

// Appends [[line,column],...] of places to out.
void PutPlaces(const StylePlaces& places, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < places.kept.size(); ++i) {
    // The comma goes before each place but the first, so two places give [[3,14],[8,2]] and an
    // empty list gives [].
    out += i == 0 ? "[" : ",[";
    out += Number(places.kept[i].line);
    out += ',';
    out += Number(places.kept[i].column);
    out += ']';
  }
  out += ']';
}

// The band of value against the limits of a reading: at or above high, at or below low, between.
// Each comparison is made on the exact fraction numerator / denominator against limit / scale.
const char* Band(std::int64_t numerator, std::int64_t denominator, std::int64_t high,
                 std::int64_t low, std::int64_t scale, const char* above, const char* below) {
  // The limits are inclusive: 405 kanji in 1000 characters against 405 in 1000 compares 405000
  // with 405000 and gives the upper band. The products are whole numbers, so no rounding can shift
  // a value across a limit.
  if (numerator * scale >= high * denominator) return above;
  if (numerator * scale <= low * denominator) return below;
  return "普通";
}

// The heading and places of one check.
std::string PlacesText(const std::string& heading, const StylePlaces& places) {
  std::string text = heading + ": " + Number(places.count) + "箇所\n";
  // Bounded twice, as the list may be shorter or longer than the number shown.
  for (std::size_t i = 0; i < places.kept.size() && i < kStylePlacesShown; ++i) {
    text += "  " + Number(places.kept[i].line) + "行" + Number(places.kept[i].column) + "字目\n";
  }
  if (places.count > static_cast<std::int64_t>(kStylePlacesShown)) {
    text +=
        "  ほか " + Number(places.count - static_cast<std::int64_t>(kStylePlacesShown)) + " 箇所\n";
  }
  return text;
}

}  // namespace

int StyleTap::ReadBlock(void* tap, unsigned char* buffer, int size) {
  const auto& t = *static_cast<StyleTap*>(tap);
  const int count = t.read(t.source, buffer, size);
  // A count of zero or less goes back to the caller unchanged but not to the tracker, where the
  // cast would turn a negative count into a huge size.
  if (count > 0) t.tracker->Take(buffer, static_cast<std::size_t>(count));
  return count;
}

StyleBasis StyleBasisOf(const TextStats& stats) {
  return StyleBasis{stats.total, stats.sentences, stats.commas, stats.kanji};
}

nlohmann::ordered_json ReadabilityJson(const StyleCounts& counts, const StyleBasis& basis) {
  const std::optional<double> score =
      Readability(basis.total, basis.sentences, basis.commas, counts);
  // A null pointer converts to the JSON value null.
  if (!score) return nullptr;
  const std::string shown = Fixed2(*score);
  double rounded = 0;
  // Reading the shown text back gives the number the table prints: a score of 63.456 becomes
  // "63.46" and then 63.46. Trailing zeros are not kept, so 63.50 in the table is 63.5 in JSON.
  std::from_chars(shown.data(), shown.data() + shown.size(), rounded);
  return rounded;
}

nlohmann::ordered_json StyleCountsJson(const StyleCounts& counts, const StyleBasis& basis) {
  nlohmann::ordered_json json;
  json["dialogue_lines"] = counts.dialogueLines;
  json["narration_lines"] = counts.narrationLines;
  static const char* const kNames[kRunKinds] = {"hiragana", "katakana", "kanji", "latin"};
  nlohmann::ordered_json runs;
  // A braced pair of numbers becomes an array, here [chars, runs]. The names are matched by index
  // and must follow the order of counts.runs.
  for (int k = 0; k < kRunKinds; ++k) runs[kNames[k]] = {counts.runs[k].chars, counts.runs[k].runs};
  json["runs"] = runs;
  json["readability"] = ReadabilityJson(counts, basis);
  return json;
}

void AppendStyleJson(const StyleResult& style, const StyleBasis& basis, const StyleLimits& limits,
                     std::string& out) {
  // Dumped without indentation, so the closing brace is the very last character and the members
  // added below continue the same object.
  std::string counts = StyleCountsJson(style.counts, basis).dump();
  counts.pop_back();  // the object goes on after the counts: its closing brace comes last
  out += counts;
  out += ",\"long_sentences\":";
  PutPlaces(style.longSentences, out);
  out += ",\"comma_heavy\":";
  PutPlaces(style.commaHeavy, out);
  out += ",\"kanji_runs\":";
  PutPlaces(style.longKanjiRuns, out);
  // Here each inner pair starts with a string, so the library builds an object, not an array.
  const nlohmann::ordered_json limitsJson = {
      {"sentence", limits.sentence}, {"commas", limits.commas}, {"kanji_run", limits.kanjiRun}};
  // The last brace replaces the one removed from the counts; without it the object would stay
  // open.
  out += ",\"limits\":" + limitsJson.dump() + "}";
}

std::string StyleCountsText(const StyleCounts& counts, const StyleBasis& basis) {
  const std::int64_t lines = counts.dialogueLines + counts.narrationLines;
  const std::string tally = "会話 " + Number(counts.dialogueLines) + "行 / 地の文 " +
                            Number(counts.narrationLines) + "行";
  std::string text = "会話率: ";
  // No lines means no share to compute, only the tally; 1 dialogue line beside 3 of narration
  // gives 25.00%.
  if (lines == 0) {
    text += tally + "\n";
  } else {
    text += Fixed2(static_cast<double>(counts.dialogueLines) * 100.0 / static_cast<double>(lines)) +
            "% (" + tally + ")\n";
  }
  const std::optional<double> score =
      Readability(basis.total, basis.sentences, basis.commas, counts);
  // The bands below divide the total by the sentences in effect, so they are left out together
  // with the score.
  if (!score) return text + "読みやすさ: 文がないため出せない\n";
  // The average sentence (total / sentences) and the kanji share (kanji / total) in each reading.
  const std::int64_t t = basis.total;
  const std::int64_t s = basis.sentences;
  const std::int64_t k = basis.kanji;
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
  // Converted as a whole, since the headings and numbers above are all joined in UTF-8.
  return encoding == TextEncoding::Utf8 ? text : Utf8ToShiftJis(text);
}
