/*
 * Turns the rules and limits asked for into a tracker over the text, and its result into reports.
 * The constructor makes the tracker only when some rule is asked, Attach connects it to the text,
 * Take feeds it and Finish keeps the result of a successful read. From then on result_ decides
 * whether one file's JSON, table and details have anything to say. The totals use only counts_,
 * which Add sums, so an object that never read a text can hold them.
 */
#include "report/checks_measure.h"

#include <array>
#include <vector>

#include "measure/codec.h"
#include "report/numbers.h"

namespace {

// Indexed by the value of CheckRule, and the same index is the rule's bit in ParseCheckList, so
// the order here has to follow the enum. These are also the names that --check accepts.
constexpr const char* kRuleNames[kCheckRules] = {
    "indent",   "punct-before-close", "space-after-mark", "odd-ellipsis",
    "odd-dash", "doubled-punct",      "interpunct-run",   "choonpu-run",
    "minus",    "long-numeral",       "same-endings",     "mixed-forms",
};

constexpr const char* kPairNames[kFormPairs] = {
    "digits",   "latin",      "comma",   "period", "exclamation",
    "question", "interpunct", "choonpu", "corner",
};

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

bool ParseCheckList(const std::string& list, CheckRules& rules, std::string& bad) {
  std::size_t from = 0;
  // Takes one name per turn. "indent,minus" sets bits 0 and 8 and returns true at the last name;
  // "indent," ends with an empty name, which matches no rule, so the result is false.
  for (;;) {
    const std::size_t comma = list.find(',', from);
    const std::string name = list.substr(from, comma == std::string::npos ? comma : comma - from);
    int r = 0;
    while (r < kCheckRules && name != kRuleNames[r]) ++r;
    if (r == kCheckRules) {
      bad = name;
      return false;
    }
    // Adds to the bits already in rules, so several lists add up; the names before a bad one stay
    // set.
    rules |= CheckRules{1} << r;
    if (comma == std::string::npos) return true;
    from = comma + 1;
  }
}

std::string RenderChecks(const ChecksResult& checks, CheckRules rules, const CheckLimits& limits,
                         TextEncoding encoding) {
  std::string text = kBlockHeading;
  for (int r = 0; r < kCheckRules; ++r) {
    const auto rule = static_cast<CheckRule>(r);
    if (!HasRule(rules, rule)) continue;
    const CheckPlaces& places = checks.places[r];
    text += Heading(rule, limits) + ": " + Number(places.count) + "箇所\n";
    // kept can hold more than the table shows when the settings ask for all places, so the loop
    // has its own limit. With 25 places and ten shown, the line after it says 15.
    for (std::size_t i = 0; i < places.kept.size() && i < kCheckPlacesShown; ++i) {
      text += "  " + Number(places.kept[i].line) + "行" + Number(places.kept[i].column) + "字目\n";
    }
    if (places.count > static_cast<std::int64_t>(kCheckPlacesShown)) {
      text += "  ほか " + Number(places.count - static_cast<std::int64_t>(kCheckPlacesShown)) +
              " 箇所\n";
    }
  }
  return encoding == TextEncoding::Utf8 ? text : Utf8ToShiftJis(text);
}

std::string RenderCheckCounts(const CheckCounts& counts, CheckRules rules,
                              const CheckLimits& limits, TextEncoding encoding) {
  std::string text = kBlockHeading;
  for (int r = 0; r < kCheckRules; ++r) {
    const auto rule = static_cast<CheckRule>(r);
    if (HasRule(rules, rule)) text += Heading(rule, limits) + ": " + Number(counts[r]) + "箇所\n";
  }
  return encoding == TextEncoding::Utf8 ? text : Utf8ToShiftJis(text);
}

namespace {

// [[line,column,...],...] of the places of one rule, with what the rule tells of each.
void WritePlaces(const ChecksResult& checks, CheckRule rule, JsonWriter& json) {
  const CheckPlaces& places = checks.places[static_cast<int>(rule)];
  json.BeginList();
  for (std::size_t i = 0; i < places.kept.size(); ++i) {
    const CheckPlace& p = places.kept[i];
    json.BeginList();
    json.Number(p.line);
    json.Number(p.column);
    // The meaning of detail depends on the rule: here it is written as a number, followed by the
    // ending of the run, and under MixedForms it is an index into kPairNames. runEndings runs
    // parallel to kept, so i has to fit both.
    if (rule == CheckRule::SameEndings) {
      json.Number(p.detail);
      json.String(ShiftJisToUtf8(checks.runEndings[i]));
    } else if (rule == CheckRule::MixedForms) {
      json.String(kPairNames[p.detail]);
    }
    json.EndList();
  }
  json.EndList();
}

}  // namespace

ChecksMeasure::ChecksMeasure(const MeasureSettings& settings)
    : rules_(settings.checks), limits_(settings.checkLimits) {
  // SIZE_MAX lifts the cap on kept places. With no rule the tracker stays empty, and Attach must
  // then not ask for the text, since Take uses tracker_ unchecked.
  if (rules_ != 0) tracker_.emplace(limits_, settings.allPlaces ? SIZE_MAX : kCheckPlacesShown);
}

void ChecksMeasure::Attach(MeasureRun& run) {
  if (rules_ == 0) return;
  // The places in the file, not in the text the markup filter leaves.
  if (AozoraFilter* aozora = run.Aozora()) {
    // reader_ is a member because the tracker is given its address; a local would be gone when
    // Attach returns, and the measure must stay where it is during the read.
    reader_ = AozoraPlaceReader{aozora, aozora->KeepPlaces()};
    tracker_->SetLocate(AozoraPlaceReader::Locate, &reader_);
  }
  run.TakeText(*this);
}

void ChecksMeasure::Take(const unsigned char* bytes, std::size_t count) {
  tracker_->Take(bytes, count);
}

void ChecksMeasure::Finish(const MeasuredInput& input) {
  if (rules_ == 0 || input.result != AnalyzeOk) return;
  result_ = tracker_->Finish();
  // Puts the counts in the form that Add sums, so that a file's measure can go into a total.
  for (int r = 0; r < kCheckRules; ++r) counts_[r] = result_->places[r].count;
}

void ChecksMeasure::Json(JsonWriter& json) const {
  if (!result_) return;
  if (HasRule(rules_, CheckRule::SameEndings)) {
    json.Key("endings");
    json.BeginList();
    for (const EndingCount& e : result_->endings) {
      json.BeginList();
      json.String(ShiftJisToUtf8(e.ending));
      json.Number(e.count);
      json.EndList();
    }
    json.EndList();
  }
  json.Key("checks");
  json.BeginObject();
  for (int r = 0; r < kCheckRules; ++r) {
    const auto rule = static_cast<CheckRule>(r);
    if (!HasRule(rules_, rule)) continue;
    // A rule asked that found nothing still gets its key, with an empty list; a rule not asked has
    // no key.
    json.Key(kRuleNames[r]);
    WritePlaces(*result_, rule, json);
  }
  json.EndObject();
}

std::size_t ChecksMeasure::JsonRoom() const {
  if (!result_) return 0;
  std::size_t places = 0;
  for (const CheckPlaces& p : result_->places) places += p.kept.size();
  // An estimate from the number of kept places, not an exact length: 10 places give 600 + 400 =
  // 1000.
  return 600 + places * 40;
}

void ChecksMeasure::Table(TextEncoding encoding, std::string& out) const {
  if (result_) out += RenderChecks(*result_, rules_, limits_, encoding);
}

void ChecksMeasure::Add(const Measure& one) {
  const auto& file = static_cast<const ChecksMeasure&>(one);
  for (int r = 0; r < kCheckRules; ++r) counts_[r] += file.counts_[r];
}

void ChecksMeasure::TotalJson(JsonWriter& json) const {
  if (rules_ == 0) return;
  json.Key("checks");
  json.BeginObject();
  for (int r = 0; r < kCheckRules; ++r) {
    if (HasRule(rules_, static_cast<CheckRule>(r))) json.Member(kRuleNames[r], counts_[r]);
  }
  json.EndObject();
}

void ChecksMeasure::TotalTable(TextEncoding encoding, std::string& out) const {
  if (rules_ != 0) out += RenderCheckCounts(counts_, rules_, limits_, encoding);
}

void ChecksMeasure::Details(nlohmann::json& details) const {
  // The places with the characters each spans, for the page to select:
  // {"RULE": [[line, column, length], ...], ...}.
  nlohmann::json places = nlohmann::json::object();
  if (result_) {
    for (int r = 0; r < kCheckRules; ++r) {
      const auto rule = static_cast<CheckRule>(r);
      if (!HasRule(rules_, rule)) continue;
      std::vector<std::array<std::uint32_t, 3>> list;
      list.reserve(result_->places[r].kept.size());
      for (const CheckPlace& p : result_->places[r].kept)
        list.push_back({p.line, p.column, p.length});
      places[CheckRuleName(rule)] = list;
    }
  }
  // Both members are set even without a result, as an empty string and an empty object.
  details["checks"] =
      result_ ? RenderChecks(*result_, rules_, limits_, TextEncoding::Utf8) : std::string();
  details["checkPlaces"] = places;
}
