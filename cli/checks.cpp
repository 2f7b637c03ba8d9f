/*
 * Turns the results of the notation checks into JSON and into a Japanese table block, and reads a
 * comma-separated list of rule names into a set. One number stands for a rule throughout: its
 * CheckRule value indexes the name table, the places and the counts, and is its bit in a
 * CheckRules set. ChecksTap::ReadBlock comes first in time, passing each block through while the
 * tracker sees it. The output functions then only read a ChecksResult, or the bare counts drawn
 * from it by CheckCountsOf.
 */
#include "cli/checks.h"

#include <charconv>
#include <cstring>

#include "cli/names.h"

namespace {

// In the order of CheckRule. These strings are both what ParseCheckList accepts and the JSON keys,
// so renaming one changes input and output alike.
constexpr const char* kRuleNames[kCheckRules] = {
    "indent",   "punct-before-close", "space-after-mark", "odd-ellipsis",
    "odd-dash", "doubled-punct",      "interpunct-run",   "choonpu-run",
    "minus",    "long-numeral",       "same-endings",     "mixed-forms",
};

// In the order of FormPair, since the detail of a mixed-forms place indexes it directly.
constexpr const char* kPairNames[kFormPairs] = {
    "digits",   "latin",      "comma",   "period", "exclamation",
    "question", "interpunct", "choonpu", "corner",
};

std::string Number(std::int64_t value) {
  // An int64 takes at most 19 digits and a sign, so to_chars cannot run out of room. It writes no
  // terminator, hence the string built from the end pointer.
  char text[24];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The Japanese name of a rule in the table, its limit written in.
std::string Heading(CheckRule rule, const CheckLimits& limits) {
  switch (rule) {
    case CheckRule::Indent:
      return "段落の字下げなし";
    case CheckRule::PunctBeforeClose:
      return "閉じ括弧の前の句読点";
    case CheckRule::SpaceAfterMark:
      return "感嘆符・疑問符の後の空白なし";
    case CheckRule::OddEllipsis:
      return "三点リーダーが奇数";
    case CheckRule::OddDash:
      return "ダッシュが奇数";
    case CheckRule::DoubledPunct:
      return "句読点の連続";
    case CheckRule::InterpunctRun:
      return "中黒の連続";
    case CheckRule::ChoonpuRun:
      return "長音符の連続";
    case CheckRule::Minus:
      return "マイナス記号の後に数字なし";
    case CheckRule::LongNumeral:
      return "長いアラビア数字（" + Number(limits.digits) + "桁を超える）";
    case CheckRule::SameEndings:
      return "同じ文末の連続（" + Number(limits.sameEndings) + "文を超える）";
    case CheckRule::MixedForms:
      return "全角と半角の混在";
  }
  return "";
}

constexpr char kBlockHeading[] = "表記と作法\n";

}  // namespace

const char* CheckRuleName(CheckRule rule) { return kRuleNames[static_cast<int>(rule)]; }

const char* FormPairName(FormPair pair) { return kPairNames[static_cast<int>(pair)]; }

// Names must match exactly, without spaces. Bits are added to what rules already holds, and those
// of names before a bad one stay set on failure.
bool ParseCheckList(const std::string& list, CheckRules& rules, std::string& bad) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = list.find(',', from);
    // For "indent,minus" the comma is at 6: the first name is 6 bytes from 0, the next runs from 7
    // to the end. An empty list or a final comma yields an empty name, which is refused.
    const std::string name = list.substr(from, comma == std::string::npos ? comma : comma - from);
    int r = 0;
    while (r < kCheckRules && name != kRuleNames[r]) ++r;
    if (r == kCheckRules) {
      bad = name;
      return false;
    }
    rules |= CheckRules{1} << r;
    if (comma == std::string::npos) return true;
    from = comma + 1;
  }
}

int ChecksTap::ReadBlock(void* tap, unsigned char* buffer, int size) {
  const auto& t = *static_cast<ChecksTap*>(tap);
  const int count = t.read(t.source, buffer, size);
  // A count of 0 or below carries no bytes and goes back to the caller unchanged.
  if (count > 0) t.tracker->Take(buffer, static_cast<std::size_t>(count));
  return count;
}

CheckCounts CheckCountsOf(const ChecksResult& checks) {
  CheckCounts counts{};
  for (int r = 0; r < kCheckRules; ++r) counts[r] = checks.places[r].count;
  return counts;
}

nlohmann::ordered_json EndingsJson(const ChecksResult& checks) {
  nlohmann::ordered_json endings = nlohmann::ordered_json::array();
  // Each entry becomes a two-element array, ending then count; without endings the result is []
  // and not null.
  for (const EndingCount& e : checks.endings)
    endings.push_back({ShiftJisToUtf8(e.ending), e.count});
  return endings;
}

void AppendChecksJson(const ChecksResult& checks, CheckRules rules, std::string& out) {
  out += '{';
  bool firstRule = true;
  for (int r = 0; r < kCheckRules; ++r) {
    const auto rule = static_cast<CheckRule>(r);
    if (!HasRule(rules, rule)) continue;
    out += firstRule ? "\"" : ",\"";
    out += kRuleNames[r];
    out += "\":[";
    firstRule = false;
    const CheckPlaces& places = checks.places[r];
    for (std::size_t i = 0; i < places.kept.size(); ++i) {
      const CheckPlace& p = places.kept[i];
      out += i == 0 ? "[" : ",[";
      out += Number(p.line);
      out += ',';
      out += Number(p.column);
      // runEndings runs parallel to the kept places of this rule, so both need the same order and
      // length. dump supplies the quotes itself.
      if (rule == CheckRule::SameEndings) {
        out += ',';
        out += Number(p.detail);
        out += ',';
        // As the rest of the line: C1 controls escaped, anything ill formed replaced.
        out += EscapeC1InJson(
            nlohmann::ordered_json(ShiftJisToUtf8(checks.runEndings[i]))
                .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
      } else if (rule == CheckRule::MixedForms) {
        out += ",\"";
        out += kPairNames[p.detail];
        out += '"';
      }
      out += ']';
    }
    out += ']';
  }
  out += '}';
}

nlohmann::ordered_json CheckCountsJson(const CheckCounts& counts, CheckRules rules) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (int r = 0; r < kCheckRules; ++r) {
    // A chosen rule that found nothing appears with 0; a rule not chosen has no key.
    if (HasRule(rules, static_cast<CheckRule>(r))) json[kRuleNames[r]] = counts[r];
  }
  return json;
}

std::string RenderChecks(const ChecksResult& checks, CheckRules rules, const CheckLimits& limits,
                         TableEncoding encoding) {
  std::string text = kBlockHeading;
  for (int r = 0; r < kCheckRules; ++r) {
    const auto rule = static_cast<CheckRule>(r);
    if (!HasRule(rules, rule)) continue;
    const CheckPlaces& places = checks.places[r];
    text += Heading(rule, limits) + ": " + Number(places.count) + "箇所\n";
    for (std::size_t i = 0; i < places.kept.size() && i < kCheckPlacesShown; ++i) {
      text += "  " + Number(places.kept[i].line) + "行" + Number(places.kept[i].column) + "字目\n";
    }
    // The remainder comes from the full count, not from kept, which may hold fewer places. It adds
    // up only if kept has at least kCheckPlacesShown places whenever the count exceeds that limit.
    if (places.count > static_cast<std::int64_t>(kCheckPlacesShown)) {
      text += "  ほか " + Number(places.count - static_cast<std::int64_t>(kCheckPlacesShown)) +
              " 箇所\n";
    }
  }
  return encoding == TableEncoding::Utf8 ? text : Utf8ToShiftJis(text);
}

std::string RenderCheckCounts(const CheckCounts& counts, CheckRules rules,
                              const CheckLimits& limits, TableEncoding encoding) {
  std::string text = kBlockHeading;
  for (int r = 0; r < kCheckRules; ++r) {
    const auto rule = static_cast<CheckRule>(r);
    if (HasRule(rules, rule)) text += Heading(rule, limits) + ": " + Number(counts[r]) + "箇所\n";
  }
  // The block is built in UTF-8 and converted once, as a whole.
  return encoding == TableEncoding::Utf8 ? text : Utf8ToShiftJis(text);
}
