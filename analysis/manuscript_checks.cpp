#include "analysis/manuscript_checks.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "analysis/kernel.h"
#include "analysis/text_reader.h"

namespace {

// 　 and the ASCII space.
constexpr bool IsSpace(int c) { return c == 0x20 || c == 0x8140; }

// 「 『 （ 【 〈 《 〔 ［ ｛ ＜ “ ‘ ｢ ( [ { <
constexpr bool IsOpening(int c) {
  return c == 0x8175 || c == 0x8177 || c == 0x8169 || c == 0x8179 || c == 0x8171 || c == 0x8173 ||
         c == 0x816B || c == 0x816D || c == 0x816F || c == 0x8183 || c == 0x8167 || c == 0x8165 ||
         c == 0xA2 || c == 0x28 || c == 0x5B || c == 0x7B || c == 0x3C;
}

// 」 』 ） 】 〉 》 〕 ］ ｝ ＞ ” ’ ｣ ) ] } >
constexpr bool IsClosing(int c) {
  return c == 0x8176 || c == 0x8178 || c == 0x816A || c == 0x817A || c == 0x8172 || c == 0x8174 ||
         c == 0x816C || c == 0x816E || c == 0x8170 || c == 0x8184 || c == 0x8168 || c == 0x8166 ||
         c == 0xA3 || c == 0x29 || c == 0x5D || c == 0x7D || c == 0x3E;
}

// A digit of either width, or 〇 一 二 三 四 五 六 七 八 九 十: what may follow −.
constexpr bool IsNumeral(int c) {
  return InRange(c, 0x30, 0x39) || InRange(c, 0x824F, 0x8258) || c == 0x815A || c == 0x88EA ||
         c == 0x93F1 || c == 0x8E4F || c == 0x8E6C || c == 0x8CDC || c == 0x985A || c == 0x8EB5 ||
         c == 0x94AA || c == 0x8BE3 || c == 0x8F5C;
}

constexpr bool IsAsciiLetter(int c) { return InRange(c | 0x20, 0x61, 0x7A); }

// − (0x817C).
constexpr int kMinus = 0x817C;

// A pair that no rule looks at beyond its being a counted character of no class: hiragana and
// the codes after them, katakana, kanji and everything from lead 0x83 up.
inline bool IsQuietPair(unsigned lead, unsigned trail) {
  return (lead == 0x82 && trail >= 0x9F) || InRange(static_cast<int>(lead), 0x83, 0x9F) ||
         lead >= 0xE0 || lead == 0x80;
}

// ASCII that no rule looks at: counted, of no class, no bracket, no letter or digit.
inline bool IsQuietAscii(unsigned b) {
  return InRange(static_cast<int>(b), 0x21, 0x7E) && !IsAsciiLetter(static_cast<int>(b)) &&
         !InRange(static_cast<int>(b), 0x30, 0x39) && b != '!' && b != '?' && b != ',' &&
         b != '(' && b != ')' && b != '[' && b != ']' && b != '{' && b != '}' && b != '<' &&
         b != '>';
}

// 、 。
constexpr int kComma = 0x8141;
constexpr int kFullStop = 0x8142;

std::uint32_t Clamped(std::int64_t value) {
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::uint32_t>::max()));
}

// Appends code c as its Shift_JIS bytes.
void PutCode(std::string& out, int c) {
  if (c > 0xFF || c < 0) {
    out += static_cast<char>((c >> 8) & 0xFF);
    out += static_cast<char>(c & 0xFF);
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

ChecksTracker::ChecksTracker(const CheckLimits& limits, std::size_t keep)
    : limits_(limits), keep_(keep) {
  // The stretches where the kernel has them; else the rules alone.
  stretch_ = CurrentKernel().takeChecksStretch;
  quietPairs_ = CurrentKernel().checksQuietPairs;
}

ChecksTracker::RunSet ChecksTracker::RunSetOf(int c) {
  switch (c) {
    case 0x8149:
    case 0x8148:
      return RunSet::Marks;
    case 0x8163:
      return RunSet::Ellipsis;
    case 0x815C:
      return RunSet::Dash;
    case 0x8142:
      return RunSet::FullStop;
    case 0x8141:
      return RunSet::Comma;
    case 0x8145:
      return RunSet::Interpunct;
    case 0x815B:
      return RunSet::Choonpu;
    default:
      break;
  }
  if (InRange(c, 0x30, 0x39)) return RunSet::AsciiDigits;
  if (InRange(c, 0x824F, 0x8258)) return RunSet::WideDigits;
  if (IsAsciiLetter(c)) return RunSet::AsciiLatin;
  if (InRange(c, 0x8260, 0x8279) || InRange(c, 0x8281, 0x829A)) return RunSet::WideLatin;
  return RunSet::None;
}

TextPosition ChecksTracker::At(std::int64_t line, std::int64_t column, std::int64_t ordinal) const {
  const TextPosition at{line, column};
  return locate_ != nullptr ? locate_(locateContext_, at, ordinal) : at;
}

void ChecksTracker::Add(CheckRule rule, TextPosition at, std::int64_t length,
                        std::uint32_t detail) {
  CheckPlaces& places = result_.places[static_cast<int>(rule)];
  if (places.kept.size() < keep_) {
    places.kept.push_back(
        CheckPlace{Clamped(at.line), Clamped(at.column), Clamped(length), detail});
  }
  ++places.count;
}

void ChecksTracker::UseForm(FormPair pair, int form, TextPosition at, std::int64_t length) {
  CheckPlaces& places = forms_[static_cast<int>(pair)][form];
  if (places.kept.size() < keep_) {
    places.kept.push_back(CheckPlace{Clamped(at.line), Clamped(at.column), Clamped(length),
                                     static_cast<std::uint32_t>(pair)});
  }
  ++places.count;
}

void ChecksTracker::EndRun(int next) {
  const std::int64_t n = runLength_;
  switch (run_) {
    case RunSet::None:
      return;
    case RunSet::Marks:
      if (next != kLineBreak && next != 0x8140 && !IsClosing(next))
        Add(CheckRule::SpaceAfterMark, runAt_, n);
      break;
    case RunSet::Ellipsis:
      if (n % 2 != 0) Add(CheckRule::OddEllipsis, runAt_, n);
      break;
    case RunSet::Dash:
      if (n % 2 != 0) Add(CheckRule::OddDash, runAt_, n);
      break;
    case RunSet::FullStop:
    case RunSet::Comma:
      if (n >= 2) Add(CheckRule::DoubledPunct, runAt_, n);
      break;
    case RunSet::Interpunct:
      if (n >= 2) Add(CheckRule::InterpunctRun, runAt_, n);
      break;
    case RunSet::Choonpu:
      if (n >= 2) Add(CheckRule::ChoonpuRun, runAt_, n);
      break;
    case RunSet::AsciiDigits:
    case RunSet::WideDigits:
      if (n > limits_.digits) Add(CheckRule::LongNumeral, runAt_, n);
      UseForm(FormPair::Digits, run_ == RunSet::WideDigits ? 1 : 0, runAt_, n);
      break;
    case RunSet::AsciiLatin:
    case RunSet::WideLatin:
      UseForm(FormPair::Latin, run_ == RunSet::WideLatin ? 1 : 0, runAt_, n);
      break;
  }
  run_ = RunSet::None;
  runLength_ = 0;
}

std::int32_t ChecksTracker::EndingNumber() {
  const int k = limits_.endingLength;
  if (k == 1 && endingCount_ > 0) {  // one code: its number straight from a table
    // By the code's high byte, then its low byte: a page of 256 for each high byte met, so that
    // a short text costs little.
    if (oneCharEndings_.empty()) oneCharEndings_.resize(256);
    const int c = endingRing_[0] & 0xFFFF;
    std::vector<std::int32_t>& page = oneCharEndings_[static_cast<std::size_t>(c >> 8)];
    if (page.empty()) page.assign(256, -1);
    std::int32_t& number = page[static_cast<std::size_t>(c & 0xFF)];
    if (number < 0) {
      number = static_cast<std::int32_t>(endingTexts_.size());
      endingScratch_.clear();
      PutCode(endingScratch_, endingRing_[0]);
      endingTexts_.push_back(endingScratch_);
      endingCounts_.push_back(0);
    }
    return number;
  }
  const int n = std::min(endingCount_, k);
  endingScratch_.clear();
  for (int j = endingCount_ - n; j < endingCount_; ++j) PutCode(endingScratch_, endingRing_[j % k]);
  const auto [it, added] =
      endingNumbers_.try_emplace(endingScratch_, static_cast<std::int32_t>(endingTexts_.size()));
  if (added) {
    endingTexts_.push_back(endingScratch_);
    endingCounts_.push_back(0);
  }
  return it->second;
}

void ChecksTracker::EndEndingRun() {
  if (endingRun_ >= 0 && endingRunLength_ > limits_.sameEndings) {
    CheckPlaces& places = result_.places[static_cast<int>(CheckRule::SameEndings)];
    if (places.kept.size() < keep_) result_.runEndings.push_back(endingTexts_[endingRun_]);
    Add(CheckRule::SameEndings, endingRunAt_, endingRunEndAt_ - endingRunStartAt_ + 1,
        Clamped(endingRunLength_));
  }
  endingRun_ = -1;
  endingRunLength_ = 0;
}

void ChecksTracker::SentenceEnded(const Pending& sentence) {
  if (sentence.ending < 0) {
    EndEndingRun();
    return;
  }
  ++endingCounts_[sentence.ending];
  if (endingRun_ == sentence.ending) {
    ++endingRunLength_;
    endingRunEndAt_ = sentence.endAt;
    return;
  }
  EndEndingRun();
  endingRun_ = sentence.ending;
  endingRunLength_ = 1;
  endingRunAt_ = sentence.start;
  endingRunStartAt_ = sentence.startAt;
  endingRunEndAt_ = sentence.endAt;
}

void ChecksTracker::DecideIndent() {
  if (indentKnown_) return;
  indentKnown_ = true;
  if (lineFirst_ != 0x8140 && !IsOpening(lineFirst_)) Add(CheckRule::Indent, lineFirstAt_, 1);
}

void ChecksTracker::StartSentence(TextPosition at) {
  inSentence_ = true;
  sentenceAt_ = at;
  sentenceStartAt_ = at_;
  endingCount_ = 0;
  sentenceInRegion_ = false;
  sentenceDialogue_ = false;
}

void ChecksTracker::EndSentence() {
  const Pending sentence{sentenceAt_, sentenceStartAt_, at_, EndingNumber()};
  if (sentenceDialogue_) {
    EndEndingRun();
  } else if (depth_ > 0) {
    pending_.push_back(sentence);
  } else {
    SentenceEnded(sentence);
  }
  inSentence_ = false;
}

void ChecksTracker::Character(int c) {
  if (c == kLineBreak) {
    LineBreak();
    return;
  }
  // The place of this character, located once when a rule asks for it; every place asked for
  // earlier was located earlier, so the hook sees the text's order.
  bool located = false;
  TextPosition here{0, 0};
  const auto Here = [&] {
    if (!located) {
      here = At(line_, column_, ordinal_);
      located = true;
    }
    return here;
  };

  const bool closing = IsClosing(c);
  if (closing && (prev_ == 0x8142 || prev_ == 0x8141)) Add(CheckRule::PunctBeforeClose, prevAt_, 1);
  if (minusPending_) {
    if (!IsNumeral(c)) Add(CheckRule::Minus, minusAt_, 1);
    minusPending_ = false;
  }
  const RunSet set = RunSetOf(c);
  if (set != run_) {
    EndRun(c);
    if (set != RunSet::None) {
      run_ = set;
      runAt_ = Here();
    }
  }
  if (set != RunSet::None) ++runLength_;

  switch (c) {
    case 0x8141:
      UseForm(FormPair::Comma, 0, Here(), 1);
      break;
    case 0x8143:
      UseForm(FormPair::Comma, 1, Here(), 1);
      break;
    case 0x8142:
      UseForm(FormPair::Period, 0, Here(), 1);
      break;
    case 0x8144:
      UseForm(FormPair::Period, 1, Here(), 1);
      break;
    case 0x8149:
      UseForm(FormPair::Exclamation, 0, Here(), 1);
      break;
    case 0x21:
      UseForm(FormPair::Exclamation, 1, Here(), 1);
      break;
    case 0x8148:
      UseForm(FormPair::Question, 0, Here(), 1);
      break;
    case 0x3F:
      UseForm(FormPair::Question, 1, Here(), 1);
      break;
    case 0x8145:
      UseForm(FormPair::Interpunct, 0, Here(), 1);
      break;
    case 0xA5:
      UseForm(FormPair::Interpunct, 1, Here(), 1);
      break;
    case 0x815B:
      UseForm(FormPair::Choonpu, 0, Here(), 1);
      break;
    case 0xB0:
      UseForm(FormPair::Choonpu, 1, Here(), 1);
      break;
    case 0x8175:
    case 0x8176:
      UseForm(FormPair::Corner, 0, Here(), 1);
      break;
    case 0xA2:
    case 0xA3:
      UseForm(FormPair::Corner, 1, Here(), 1);
      break;
    case kMinus:
      minusPending_ = true;
      minusAt_ = Here();
      break;
    default:
      break;
  }

  const bool space = IsSpace(c);
  if (!lineOpen_) {
    lineOpen_ = true;
    lineFirst_ = c;
    lineFirstAt_ = Here();
  }
  if (!space) DecideIndent();

  // Sentences, as the style reads them, and the corner-bracket regions that make them dialogue.
  const CharClass cls = ClassOf(c);
  const bool inRegion = depth_ > 0 || IsOpeningBracket(c);
  bool regionClosed = false;
  if (IsOpeningBracket(c)) {
    ++depth_;
  } else if (IsClosingBracket(c) && depth_ > 0) {
    regionClosed = --depth_ == 0;
  }
  if (!inSentence_ && !space && cls == CharClass::None) StartSentence(Here());
  if (inSentence_ && inRegion) sentenceInRegion_ = true;
  if (regionClosed) {
    // What ended inside the region was dialogue, and ends the run of endings.
    if (!pending_.empty()) EndEndingRun();
    pending_.clear();
    if (sentenceInRegion_) sentenceDialogue_ = true;
    sentenceInRegion_ = false;
  }
  if (inSentence_ && !space && cls == CharClass::None && !closing) {
    endingRing_[endingCount_ % limits_.endingLength] = c;
    ++endingCount_;
  }
  if (cls == CharClass::Terminator && prevClass_ == CharClass::None && inSentence_) EndSentence();
  prevClass_ = cls;
  lineCounted_ |= !space;

  prev_ = c;
  if (c == 0x8142 || c == 0x8141) prevAt_ = Here();
  ++column_;
  ++ordinal_;
  ++at_;
}

void ChecksTracker::LineBreak() {
  if (minusPending_) Add(CheckRule::Minus, minusAt_, 1);
  minusPending_ = false;
  EndRun(kLineBreak);
  prev_ = kLineBreak;
  prevClass_ = CharClass::None;
  if (!lineCounted_) {
    const Pending empty{TextPosition{0, 0}, 0, 0, -1};
    if (depth_ > 0) {
      pending_.push_back(empty);
    } else {
      SentenceEnded(empty);
    }
  }
  if (locate_ != nullptr) locate_(locateContext_, TextPosition{line_, column_}, ordinal_);
  lineOpen_ = indentKnown_ = lineCounted_ = false;
  ++line_;
  column_ = 1;
  ++at_;
}

void ChecksTracker::Take(const unsigned char* bytes, std::size_t size) {
  TakeCharacters(bytes, 0, size);
}

std::size_t ChecksTracker::QuietPairs(const unsigned char* bytes, std::size_t size) const {
  std::size_t i = 0;
  // Sixteen pairs at a time where the kernel has the step; else by the rules alone.
  if (quietPairs_ != nullptr) {
    i = quietPairs_(bytes, size);
    if (i + 32 <= size) return i;  // a pair that is not quiet stopped it
  }
  while (i + 1 < size && IsQuietPair(bytes[i], bytes[i + 1])) i += 2;
  return i;
}

void ChecksTracker::QuietStretch(const unsigned char* from, std::int64_t n, bool pairs,
                                 RunSet set) {
  const int first = pairs ? from[0] * 256 + from[1] : from[0];
  DecideIndent();
  if (set != run_) {
    EndRun(first);
    if (set != RunSet::None) {
      run_ = set;
      runAt_ = At(line_, column_, ordinal_);
    }
  }
  if (set != RunSet::None) runLength_ += n;
  if (!inSentence_) StartSentence(At(line_, column_, ordinal_));
  const int k = limits_.endingLength;
  const std::int64_t pushed = std::min<std::int64_t>(n, k);
  const std::size_t width = pairs ? 2 : 1;
  for (std::int64_t t = n - pushed; t < n; ++t) {
    const unsigned char* at = from + static_cast<std::size_t>(t) * width;
    endingRing_[endingCount_ % k] = pairs ? at[0] * 256 + at[1] : at[0];
    ++endingCount_;
  }
  const unsigned char* last = from + static_cast<std::size_t>(n - 1) * width;
  prev_ = pairs ? last[0] * 256 + last[1] : last[0];
  prevClass_ = CharClass::None;
  if (depth_ > 0) sentenceInRegion_ = true;
  lineCounted_ = true;
  column_ += n;
  ordinal_ += n;
  at_ += n;
}

void ChecksTracker::CommonMark(int c) {
  // 、 or 。 after anything but itself, away from a line's start and a −: only what they change.
  const RunSet set = c == kComma ? RunSet::Comma : RunSet::FullStop;
  const TextPosition here = At(line_, column_, ordinal_);
  DecideIndent();
  EndRun(c);
  run_ = set;
  runAt_ = here;
  runLength_ = 1;
  UseForm(c == kComma ? FormPair::Comma : FormPair::Period, 0, here, 1);
  if (inSentence_ && depth_ > 0) sentenceInRegion_ = true;
  if (c == kFullStop && inSentence_ && prevClass_ == CharClass::None) EndSentence();
  prevClass_ = c == kComma ? CharClass::Comma : CharClass::Terminator;
  lineCounted_ = true;
  prev_ = c;
  prevAt_ = here;
  ++column_;
  ++ordinal_;
  ++at_;
}

void ChecksTracker::TakeCharacters(const unsigned char* bytes, std::size_t i, std::size_t size) {
  while (i < size) {
    const unsigned b = bytes[i];
    // Sixteen pairs at a time, without places to move: the last bytes of the run through a
    // copy with zeros after them, which stop a stretch.
    if (stretch_ != nullptr && locate_ == nullptr && lineOpen_ && !minusPending_ && b >= 0x80) {
      unsigned char tail[64];
      unsigned available = 0;
      const unsigned char* at = WideWindow(bytes + i, size - i, tail, available);
      const std::size_t taken = stretch_(*this, at, available / 2, true);
      if (taken > 0) {
        i += taken;
        continue;
      }
    }
    // ASCII letters, spaces and the quiet rest sixteen at a time, in the same way.
    if (stretch_ != nullptr && locate_ == nullptr && lineOpen_ && !minusPending_ && b >= 0x20 &&
        b < 0x7F) {
      unsigned char tail[16];
      unsigned available = 0;
      const unsigned char* at = WideWindow(bytes + i, size - i, tail, available);
      const std::size_t taken = stretch_(*this, at, available, false);
      if (taken > 0) {
        i += taken;
        continue;
      }
    }
    // Inside a line and with no − waiting, a stretch of quiet characters changes only the
    // places, the indent, the run and sentence before it and the ending; 、 and 。 take a short
    // path.
    if (lineOpen_ && !minusPending_) {
      if (b >= 0x80) {
        const std::size_t end = i + QuietPairs(bytes + i, size - i);
        if (end > i) {
          QuietStretch(bytes + i, static_cast<std::int64_t>((end - i) / 2), true, RunSet::None);
          i = end;
          continue;
        }
        if (b == 0x81 && i + 1 < size) {
          const int c = 0x8100 | bytes[i + 1];
          if ((c == kComma || c == kFullStop) && prev_ != c) {
            CommonMark(c);
            i += 2;
            continue;
          }
        }
      } else if (IsQuietAscii(b)) {
        std::size_t end = i;
        while (end < size && IsQuietAscii(bytes[end])) ++end;
        QuietStretch(bytes + i, static_cast<std::int64_t>(end - i), false, RunSet::None);
        i = end;
        continue;
      } else if (IsAsciiLetter(static_cast<int>(b))) {
        std::size_t end = i;
        while (end < size && IsAsciiLetter(bytes[end])) ++end;
        QuietStretch(bytes + i, static_cast<std::int64_t>(end - i), false, RunSet::AsciiLatin);
        i = end;
        continue;
      } else if (InRange(static_cast<int>(b), 0x30, 0x39)) {
        std::size_t end = i;
        while (end < size && InRange(bytes[end], 0x30, 0x39)) ++end;
        QuietStretch(bytes + i, static_cast<std::int64_t>(end - i), false, RunSet::AsciiDigits);
        i = end;
        continue;
      }
    }
    if (lineOpen_ && !minusPending_ && b == 0x20) {
      // Spaces, which leave the indent undecided: no class, not counted, on no run, in no ending.
      std::size_t end = i;
      while (end < size && bytes[end] == 0x20) ++end;
      if (run_ != RunSet::None) EndRun(0x20);
      if (inSentence_ && depth_ > 0) sentenceInRegion_ = true;
      prevClass_ = CharClass::None;
      prev_ = 0x20;
      const auto n = static_cast<std::int64_t>(end - i);
      column_ += n;
      ordinal_ += n;
      at_ += n;
      i = end;
      continue;
    }
    int c = bytes[i++];
    // A run holds whole characters: a lead byte at its end is the text's last byte, a character
    // whose second byte the end of the text cut off.
    if (IsLeadByte(c)) c = c * 256 + (i < size ? bytes[i++] : kEndOfText);
    Character(c);
  }
}

ChecksResult ChecksTracker::Finish() {
  if (minusPending_) Add(CheckRule::Minus, minusAt_, 1);
  minusPending_ = false;
  EndRun(kLineBreak);
  if (lineOpen_ && !lineCounted_) {  // the last piece is a line when it is not empty
    const Pending empty{TextPosition{0, 0}, 0, 0, -1};
    if (depth_ > 0) {
      pending_.push_back(empty);
    } else {
      SentenceEnded(empty);
    }
  }
  // A region never closed is none: what ended in it was narration.
  for (const Pending& sentence : pending_) SentenceEnded(sentence);
  pending_.clear();
  EndEndingRun();

  // mixed-forms: each pair's rarer form, the second on a tie, all in text order.
  CheckPlaces& mixed = result_.places[static_cast<int>(CheckRule::MixedForms)];
  for (auto& pair : forms_) {
    CheckPlaces& rarer = pair[0].count < pair[1].count ? pair[0] : pair[1];
    mixed.count += rarer.count;
    mixed.kept.insert(mixed.kept.end(), rarer.kept.begin(), rarer.kept.end());
  }
  std::stable_sort(mixed.kept.begin(), mixed.kept.end(),
                   [](const CheckPlace& a, const CheckPlace& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  if (mixed.kept.size() > keep_) mixed.kept.resize(keep_);

  // The endings of narration, the most frequent first, ties by their bytes.
  std::vector<std::int32_t> order;
  for (std::size_t e = 0; e < endingCounts_.size(); ++e) {
    if (endingCounts_[e] > 0) order.push_back(static_cast<std::int32_t>(e));
  }
  const auto before = [&](std::int32_t a, std::int32_t b) {
    if (endingCounts_[a] != endingCounts_[b]) return endingCounts_[a] > endingCounts_[b];
    return endingTexts_[a] < endingTexts_[b];
  };
  const std::size_t listed = std::min(order.size(), kEndingsListed);
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(listed), order.end(),
                    before);
  for (std::size_t e = 0; e < listed; ++e) {
    result_.endings.push_back(EndingCount{endingTexts_[order[e]], endingCounts_[order[e]]});
  }

  ChecksResult result = std::move(result_);
  const StyleLocate locate = locate_;
  void* context = locateContext_;
  *this = ChecksTracker(limits_, keep_);
  SetLocate(locate, context);
  return result;
}
