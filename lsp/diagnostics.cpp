/*
 * Turns the places found in a text into diagnostics and writes these as the protocol's JSON.
 * DiagnosticsOf gives each place its message and severity and keeps the measure's order;
 * DiagnosticsJson then converts the one-based lines and columns into the client's units. That
 * second step must get the document as the client has it, or the ranges will not fit what the
 * editor shows.
 */
#include "lsp/diagnostics.h"

namespace {

// The UTF-8 form of code point c.
std::string Utf8Of(std::int64_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // For example, the corner bracket U+300C takes this branch and becomes the bytes E3 80 8C.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// What a place's diagnostic says, with its figure against the limit.
std::string MessageOf(const MeasuredPlace& place, const MeasuredText& limits) {
  // Here the figure is the bracket's own code point, not a count. Any code other than the two
  // opening corner brackets gets the message for a closing one.
  if (place.rule == "lone-bracket") {
    const bool opening = place.figure == 0x300C || place.figure == 0xFF62;
    const std::string bracket = Utf8Of(place.figure);
    return opening ? bracket + "に対応する閉じ括弧がありません"
                   : bracket + "に対応する開き括弧がありません";
  }
  if (place.rule == "long-sentence") {
    return "一文が" + Grouped(place.figure) + "字です（" + Grouped(limits.maxSentence) + "字まで）";
  }
  if (place.rule == "comma-heavy") {
    return "読点が" + Grouped(place.figure) + "個あります（" + Grouped(limits.maxCommas) +
           "個まで）";
  }
  if (place.rule == "kanji-run") {
    return "漢字が" + Grouped(place.figure) + "字続いています（" + Grouped(limits.maxKanjiRun) +
           "字まで）";
  }
  // The checks, in the words of veltoma-cli's block 表記と作法, with the figure.
  const std::string n = Grouped(place.figure);
  if (place.rule == "indent") return "段落の字下げなし";
  if (place.rule == "punct-before-close") return "閉じ括弧の前の句読点";
  if (place.rule == "space-after-mark") return "感嘆符・疑問符の後の空白なし";
  if (place.rule == "odd-ellipsis") return "三点リーダーが奇数（" + n + "個）";
  if (place.rule == "odd-dash") return "ダッシュが奇数（" + n + "個）";
  if (place.rule == "doubled-punct") return "句読点の連続（" + n + "個）";
  if (place.rule == "interpunct-run") return "中黒の連続（" + n + "個）";
  if (place.rule == "choonpu-run") return "長音符の連続（" + n + "個）";
  if (place.rule == "minus") return "マイナス記号の後に数字なし";
  if (place.rule == "long-numeral") {
    return "長いアラビア数字: " + n + "桁です（" + Grouped(limits.maxDigits) + "桁まで）";
  }
  if (place.rule == "same-endings") {
    return "同じ文末の連続: 「" + place.detail + "」で終わる文が" + n + "文続いています（" +
           Grouped(limits.maxSameEndings) + "文まで）";
  }
  // Every rule not matched above ends here, so a new rule needs its own branch before this line or
  // it will be told as mixed widths.
  return "全角と半角の混在（" + place.detail + "）";
}

// Whether a rule is the style's, whose places are told as information.
bool IsStyleRule(const std::string& rule) {
  return rule == "long-sentence" || rule == "comma-heavy" || rule == "kanji-run";
}

// s as the text of a JSON string, quotes included.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void PutPosition(const Position& p, std::string& out) {
  out +=
      "{\"line\":" + std::to_string(p.line) + ",\"character\":" + std::to_string(p.character) + "}";
}

}  // namespace

// A number with a comma every three digits, as the table writes counts.
std::string Grouped(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  // Working from the right keeps the offsets still to come valid: 1234567 becomes 1234,567 and
  // then 1,234,567. Three digits or fewer never enter the loop, and the sign is added last so that
  // no comma can follow it.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return value < 0 ? "-" + digits : digits;
}

std::vector<PlaceDiagnostic> DiagnosticsOf(const MeasuredText& measure) {
  std::vector<PlaceDiagnostic> out;
  out.reserve(measure.places.size());
  for (const MeasuredPlace& place : measure.places) {
    out.push_back({place.rule, place.first, place.last, MessageOf(place, measure),
                   IsStyleRule(place.rule) ? Severity::Information : Severity::Warning});
  }
  return out;
}

std::string DiagnosticsJson(const std::vector<PlaceDiagnostic>& diagnostics,
                            const std::string& text, PositionUnit unit) {
  std::string out = "[";
  out.reserve(diagnostics.size() * 200);
  // One locator serves the whole list, because it continues from its last answer when the next
  // place lies further along the same line.
  PlaceLocator locator(text, unit);
  for (const PlaceDiagnostic& d : diagnostics) {
    // More than the opening bracket means that an object has already been written.
    if (out.size() > 1) out += ',';
    out += "{\"range\":{\"start\":";
    PutPosition(locator.Locate(d.first.line, d.first.column), out);
    out += ",\"end\":";
    // The protocol's range end is exclusive, hence the position after the last character: a place
    // covering only the third character of a line of kana runs from 2 to 3 in UTF-16.
    PutPosition(locator.Locate(d.last.line, d.last.column, true), out);
    out += "},\"severity\":" + std::to_string(static_cast<int>(d.severity)) +
           ",\"source\":\"veltoma\",\"code\":" + Quoted(d.rule) +
           ",\"message\":" + Quoted(d.message) + "}";
  }
  return out + "]";
}
