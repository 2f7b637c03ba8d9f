/*
 * Reports the corner brackets left without a partner in one text. Attach asks the run for the
 * brackets, Bracket passes each one to the tracker, and Finish takes the tracker's two lists, but
 * only after a read that succeeded. The JSON line is written from the packed places, while the
 * table and the details turn each Shift_JIS bracket into UTF-8 text.
 */
#include "report/brackets_measure.h"

#include "measure/codec.h"
#include "report/numbers.h"

namespace {

// The bracket of code as Shift_JIS bytes.
std::string BracketBytes(int code) {
  // A code below 0x100 is one byte; a larger one is split high byte first, so 0x8175 gives 0x81,
  // 0x75.
  return code < 0x100 ? std::string(1, static_cast<char>(code))
                      : std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// The heading and places of one list, in UTF-8; nothing when the list is empty.
std::string PlacesText(const char* heading, const BracketList& list) {
  if (list.count == 0) return "";
  std::string text = std::string(heading) + ": " + Number(list.count) + "箇所\n";
  for (const LoneBracket& bracket : list.first) {
    text += "  " + Number(bracket.at.line) + "行" + Number(bracket.at.column) + "字目 " +
            ShiftJisToUtf8(BracketBytes(bracket.code)) + "\n";
  }
  // The count goes on past the places shown, so with ten shown and a count of 13 this line says 3.
  // The casts keep the arithmetic signed.
  if (list.count > static_cast<std::int64_t>(kBracketsShown)) {
    text += "  ほか " + Number(list.count - static_cast<std::int64_t>(kBracketsShown)) + " 箇所\n";
  }
  return text;
}

// The digits of value.
std::size_t Digits(std::int64_t value) {
  std::size_t digits = 1;
  // Zero keeps the one digit it starts with; 120 is divided twice and gives 3.
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

// The characters that WritePlaces writes for list.
std::size_t PlacesLength(const BracketList& list) {
  // Mirrors WritePlaces, so change both together: 2 for the outer brackets, a comma between
  // places, then 3 per place for its own brackets and comma. Places 3,12 and 10,1 give 2 + 1 + 6 +
  // 6 = 15, the length of [[3,12],[10,1]].
  std::size_t length = 2 + (list.places.empty() ? 0 : list.places.size() - 1);
  for (const PackedBracket& packed : list.places) {
    const LoneBracket bracket = packed.Unpacked(list.opening);
    length += 3 + Digits(bracket.at.line) + Digits(bracket.at.column);
  }
  return length;
}

// [[line,column],...] of every place a list kept, straight from the list.
void WritePlaces(const BracketList& list, JsonWriter& json) {
  json.BeginList();
  for (const PackedBracket& packed : list.places) {
    const LoneBracket bracket = packed.Unpacked(list.opening);
    json.BeginList();
    json.Number(bracket.at.line);
    json.Number(bracket.at.column);
    json.EndList();
  }
  json.EndList();
}

// The lone brackets of a list as [line, column, bracket] in UTF-8, for the page.
nlohmann::json Places(const BracketList& list) {
  nlohmann::json places = nlohmann::json::array();
  for (const LoneBracket& b : list.All()) {
    places.push_back({b.at.line, b.at.column, ShiftJisToUtf8(BracketBytes(b.code))});
  }
  return places;
}

}  // namespace

void BracketsMeasure::Attach(MeasureRun& run) { run.HearBrackets(*this); }

void BracketsMeasure::Bracket(int code, TextPosition at) { tracker_.Bracket(code, at); }

void BracketsMeasure::Finish(const MeasuredInput& input) {
  if (input.result != AnalyzeOk) return;
  measured_ = true;
  positions_ = tracker_.Finish();
}

void BracketsMeasure::Json(JsonWriter& json) const {
  if (!measured_) return;
  json.Key("brackets");
  json.BeginObject();
  json.Key("unopened");
  WritePlaces(positions_.unopened, json);
  json.Key("unclosed");
  WritePlaces(positions_.unclosed, json);
  json.EndObject();
}

std::size_t BracketsMeasure::JsonRoom() const {
  // The 37 are the fixed characters around the lists: a comma before the member, two braces, three
  // keys with quotes and colons, and the comma between the lists.
  return 37 + PlacesLength(positions_.unopened) + PlacesLength(positions_.unclosed);
}

void BracketsMeasure::Table(TextEncoding encoding, std::string& out) const {
  out += RenderBrackets(positions_, encoding);
}

void BracketsMeasure::Details(nlohmann::json& details) const {
  details["unclosed"] = Places(positions_.unclosed);
  details["unopened"] = Places(positions_.unopened);
}

std::string RenderBrackets(const BracketPositions& brackets, TextEncoding encoding) {
  const std::string text = PlacesText("対応する「のない」", brackets.unopened) +
                           PlacesText("対応する」のない「", brackets.unclosed);
  return encoding == TextEncoding::Utf8 ? text : Utf8ToShiftJis(text);
}
