#include "analysis/manuscript_checks.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#if VELTOMA_KERNEL_SSE2
#include <emmintrin.h>

#include "analysis/kernel.h"
#endif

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
// the codes after them, katakana, kanji and everything from lead 0x83 up; a trail byte that the
// reader would leave out or that ends the text goes the general way.
inline bool IsQuietPair(unsigned lead, unsigned trail) {
  return ((lead == 0x82 && trail >= 0x9F) || InRange(static_cast<int>(lead), 0x83, 0x9F) ||
          lead >= 0xE0 || lead == 0x80) &&
         trail != 0x0D && trail != 0x1A;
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

#if VELTOMA_KERNEL_SSE2
// ー ・, which only the stretches look for among the rest.
constexpr int kProlonged = 0x815B;
constexpr int kInterpunct = 0x8145;

// Byte lanes: all ones where low <= b <= high, by InRange's wrap-around with unsigned saturation.
inline __attribute__((always_inline)) __m128i BytesInRange(__m128i b, int low, int high) {
  const __m128i base = _mm_set1_epi8(static_cast<char>(low));
  const __m128i span = _mm_set1_epi8(static_cast<char>(high - low));
  return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(b, base), span), _mm_setzero_si128());
}

// One bit a pair of the 16 pairs of the 32 bytes at bytes: whether it is quiet, as IsQuietPair
// tells it.
inline __attribute__((always_inline)) unsigned QuietPairLanes(const unsigned char* bytes) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
  const __m128i byte = _mm_set1_epi16(0xFF);
  const __m128i leads = _mm_packus_epi16(_mm_and_si128(low, byte), _mm_and_si128(high, byte));
  const __m128i trails = _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
  const __m128i quietLead = _mm_or_si128(
      _mm_or_si128(BytesInRange(leads, 0x83, 0x9F), BytesInRange(leads, 0xE0, 0xFF)),
      _mm_or_si128(_mm_cmpeq_epi8(leads, _mm_set1_epi8(static_cast<char>(0x80))),
                   _mm_and_si128(_mm_cmpeq_epi8(leads, _mm_set1_epi8(static_cast<char>(0x82))),
                                 BytesInRange(trails, 0x9F, 0xFF))));
  const __m128i badTrail = _mm_or_si128(_mm_cmpeq_epi8(trails, _mm_set1_epi8(0x0D)),
                                        _mm_cmpeq_epi8(trails, _mm_set1_epi8(0x1A)));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(badTrail, quietLead)));
}

// The lanes of 16 pairs that the stretches take, one bit a pair each.
struct PairLanes {
  unsigned quiet;        // IsQuietPair
  unsigned commas;       // 、
  unsigned stops;        // 。
  unsigned prolonged;    // ー
  unsigned dots;         // ・
  unsigned ellipses;     // …
  unsigned dashes;       // ―
  unsigned marks;        // ！ ？
  unsigned exclaims;     // ！
  unsigned opening;      // the opening brackets but 「
  unsigned closing;      // the closing brackets but 」
  unsigned spaces;       // 　
  unsigned corners;      // 「 」
  unsigned cornerOpens;  // 「
};

inline __attribute__((always_inline)) PairLanes ClassifyPairs(const unsigned char* bytes) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
  const __m128i byte = _mm_set1_epi16(0xFF);
  const __m128i leads = _mm_packus_epi16(_mm_and_si128(low, byte), _mm_and_si128(high, byte));
  const __m128i trails = _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
  // The trails of the pairs that begin with 0x81, the punctuation; 0 for the others, which none
  // of the codes below has.
  const __m128i of81 =
      _mm_and_si128(trails, _mm_cmpeq_epi8(leads, _mm_set1_epi8(static_cast<char>(0x81))));
  const auto is = [&](int trail) {
    return _mm_cmpeq_epi8(of81, _mm_set1_epi8(static_cast<char>(trail)));
  };
  const auto bits = [](__m128i mask) { return static_cast<unsigned>(_mm_movemask_epi8(mask)); };
  PairLanes lanes{};
  lanes.quiet = QuietPairLanes(bytes);
  lanes.commas = bits(is(0x41));
  lanes.stops = bits(is(0x42));
  lanes.prolonged = bits(is(0x5B));
  lanes.dots = bits(is(0x45));
  lanes.ellipses = bits(is(0x63));
  lanes.dashes = bits(is(0x5C));
  lanes.exclaims = bits(is(0x49));
  lanes.marks = lanes.exclaims | bits(is(0x48));
  // 『 （ 【 〈 《 〔 ［ ｛ ＜ “ ‘ and 』 ） 】 〉 》 〕 ］ ｝ ＞ ” ’: 0x8165-0x817A but 「 」 and
  // the codes between that are none, and ＜ ＞.
  const __m128i brackets =
      _mm_or_si128(BytesInRange(of81, 0x65, 0x74), BytesInRange(of81, 0x77, 0x7A));
  const __m128i odd = _mm_cmpeq_epi8(_mm_and_si128(of81, _mm_set1_epi8(1)), _mm_set1_epi8(1));
  // Within 0x65-0x7A the opening brackets have odd trails and the closing ones even trails.
  lanes.opening = bits(_mm_or_si128(_mm_and_si128(brackets, odd), is(0x83)));
  lanes.closing = bits(_mm_or_si128(_mm_andnot_si128(odd, brackets), is(0x84)));
  lanes.spaces = bits(is(0x40));
  lanes.cornerOpens = bits(is(0x75));
  lanes.corners = lanes.cornerOpens | bits(is(0x76));
  return lanes;
}

// The lanes of 16 ASCII bytes that the ASCII stretches take: letters, spaces and the quiet rest.
struct AsciiLanes {
  unsigned letters;
  unsigned spaces;
  unsigned quiet;  // as IsQuietAscii tells
};

inline __attribute__((always_inline)) AsciiLanes ClassifyAscii(const unsigned char* bytes) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const auto is = [&](char c) { return _mm_cmpeq_epi8(b, _mm_set1_epi8(c)); };
  const __m128i letters = _mm_or_si128(BytesInRange(b, 'A', 'Z'), BytesInRange(b, 'a', 'z'));
  const __m128i digits = BytesInRange(b, '0', '9');
  const __m128i loud = _mm_or_si128(
      _mm_or_si128(_mm_or_si128(is('!'), is('?')), _mm_or_si128(is(','), is('('))),
      _mm_or_si128(_mm_or_si128(_mm_or_si128(is(')'), is('[')), _mm_or_si128(is(']'), is('{'))),
                   _mm_or_si128(_mm_or_si128(is('}'), is('<')), is('>'))));
  const __m128i printable = BytesInRange(b, 0x21, 0x7E);
  const __m128i quiet =
      _mm_andnot_si128(_mm_or_si128(_mm_or_si128(letters, digits), loud), printable);
  return AsciiLanes{static_cast<unsigned>(_mm_movemask_epi8(letters)),
                    static_cast<unsigned>(_mm_movemask_epi8(is(' '))),
                    static_cast<unsigned>(_mm_movemask_epi8(quiet))};
}

// The lanes set in bits from lane `first` on without a gap.
int RunLength(unsigned bits, int first) {
  const unsigned rest = ~(bits >> first);
  return rest == 0 ? 32 - first : __builtin_ctz(rest);
}

// The code of the pair in lane `lane` of bytes.
int PairCode(const unsigned char* bytes, int lane) {
  const std::size_t at = std::size_t{2} * static_cast<std::size_t>(lane);
  return bytes[at] * 256 + bytes[at + 1];
}
#endif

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
#if VELTOMA_KERNEL_SSE2
  wide_ = CurrentKernel().checksStretches;
#endif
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
  if (ended_) return;
  std::size_t i = 0;
  if (pendingLead_ >= 0) {  // a pair that began in the last block
    while (i < size && bytes[i] == 0x0D) ++i;
    if (i == size) return;
    const int lead = pendingLead_;
    pendingLead_ = -1;
    ended_ = bytes[i] == 0x1A;
    Character(lead * 256 + (ended_ ? kEndOfText : bytes[i++]));
    if (ended_) return;
  }
  TakeCharacters(bytes, i, size);
}

std::size_t ChecksTracker::QuietPairs(const unsigned char* bytes, std::size_t size) const {
  std::size_t i = 0;
#if VELTOMA_KERNEL_SSE2
  // Sixteen pairs at a time with the SSE2 kernel and the AVX2 one, whose processors have SSE2;
  // the rules alone with the portable kernel.
  if (wide_) {
    while (i + 32 <= size) {
      const unsigned quiet = QuietPairLanes(bytes + i);
      if (quiet != 0xFFFF) return i + 2 * static_cast<std::size_t>(__builtin_ctz(~quiet));
      i += 32;
    }
  }
#endif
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

#if VELTOMA_KERNEL_SSE2
void ChecksTracker::PushEnding(const unsigned char* bytes, unsigned quiet) {
  // The last ending characters among the lanes of quiet, in text order.
  const int k = limits_.endingLength;
  if (quiet == 0) return;
  if (k == 1) {
    endingRing_[0] = PairCode(bytes, 31 - __builtin_clz(quiet));
    ++endingCount_;
    return;
  }
  int lanes[10];
  int count = 0;
  for (; quiet != 0 && count < k; ++count) {
    const int lane = 31 - __builtin_clz(quiet);
    lanes[count] = lane;
    quiet &= ~(1U << lane);
  }
  for (int j = count - 1; j >= 0; --j) {
    endingRing_[endingCount_ % k] = PairCode(bytes, lanes[j]);
    ++endingCount_;
  }
}

void ChecksTracker::Sentences(const unsigned char* bytes, int from, int to, unsigned begins,
                              unsigned words, unsigned ends, std::int64_t baseAt) {
  const unsigned range = ((to >= 32 ? ~0U : (1U << to) - 1)) & (~0U << from);
  begins &= range;
  words &= range;
  ends &= range;
  for (;;) {
    if (!inSentence_) {
      const unsigned first = begins & (~0U << from);
      if (first == 0) return;
      from = __builtin_ctz(first);
      at_ = baseAt + from;
      StartSentence(TextPosition{line_, column_ + from});
    }
    if (depth_ > 0) sentenceInRegion_ = true;
    const unsigned end = ends & (~0U << from);
    const unsigned upTo = end != 0 ? (1U << __builtin_ctz(end)) - 1 : range;
    PushEnding(bytes, words & upTo & (~0U << from));
    if (end == 0) return;
    const int e = __builtin_ctz(end);
    at_ = baseAt + e;
    EndSentence();
    from = e + 1;
    if (from >= to) return;
  }
}

void ChecksTracker::CornerLane(const unsigned char* bytes, int lane, bool afterNone,
                               std::int64_t baseAt) {
  const int code = PairCode(bytes, lane);
  const bool opening = code == 0x8175;
  at_ = baseAt + lane;
  const bool inRegion = depth_ > 0 || opening;
  bool closed = false;
  if (opening) {
    ++depth_;
  } else if (depth_ > 0) {
    closed = --depth_ == 0;
  }
  if (opening && !inSentence_) StartSentence(TextPosition{line_, column_ + lane});
  if (inSentence_ && inRegion) sentenceInRegion_ = true;
  if (closed) {
    if (!pending_.empty()) EndEndingRun();
    pending_.clear();
    if (sentenceInRegion_) sentenceDialogue_ = true;
    sentenceInRegion_ = false;
  }
  if (opening && inSentence_) {
    endingRing_[endingCount_ % limits_.endingLength] = code;
    ++endingCount_;
  }
  if (!opening && inSentence_ && afterNone) EndSentence();
}

std::size_t ChecksTracker::PairStretch(const unsigned char* bytes, unsigned available) {
  PairLanes c = ClassifyPairs(bytes);
  const auto takenOf = [](const PairLanes& l) {
    return l.quiet | l.commas | l.stops | l.prolonged | l.dots | l.ellipses | l.dashes | l.marks |
           l.opening | l.closing | l.spaces | l.corners;
  };
  unsigned taken = takenOf(c);
  // All 16 taken: the next 16 as well, in the high half of each mask.
  if (taken == 0xFFFF && available > 16) {
    const PairLanes next = ClassifyPairs(bytes + 32);
    unsigned* fields[] = {&c.quiet,    &c.commas, &c.stops,   &c.prolonged,  &c.dots,
                          &c.ellipses, &c.dashes, &c.marks,   &c.exclaims,   &c.opening,
                          &c.closing,  &c.spaces, &c.corners, &c.cornerOpens};
    const unsigned nextFields[] = {next.quiet,    next.commas,     next.stops,   next.prolonged,
                                   next.dots,     next.ellipses,   next.dashes,  next.marks,
                                   next.exclaims, next.opening,    next.closing, next.spaces,
                                   next.corners,  next.cornerOpens};
    for (std::size_t f = 0; f < std::size(fields); ++f) *fields[f] |= nextFields[f] << 16;
    taken = takenOf(c);
  }
  const unsigned beyond = available >= 32 ? 0 : ~0U << available;
  int n = (~taken | beyond) == 0 ? 32 : __builtin_ctz(~taken | beyond);
  if (n == 0) return 0;
  const auto below = [](int lanes) { return lanes >= 32 ? ~0U : (1U << lanes) - 1; };

  // The stretch stops before what a rule reports, and before a run of … ― ！？ carried in,
  // which the character steps go on with.
  const auto self = [&](unsigned m, int code) {
    return m & ((m << 1) | static_cast<unsigned>(prev_ == code));
  };
  unsigned stop = self(c.commas, kComma) | self(c.stops, kFullStop) |
                  self(c.prolonged, kProlonged) | self(c.dots, kInterpunct);
  const unsigned cornerOpen = c.cornerOpens;
  const unsigned closers = c.closing | (c.corners & ~cornerOpen);
  stop |= closers & (((c.commas | c.stops) << 1) |
                     static_cast<unsigned>(prev_ == kComma || prev_ == kFullStop));
  if ((run_ == RunSet::Ellipsis && (c.ellipses & 1U) != 0) ||
      (run_ == RunSet::Dash && (c.dashes & 1U) != 0) ||
      (run_ == RunSet::Marks && (c.marks & 1U) != 0)) {
    stop |= 1U;
  }
  const unsigned within = below(n);
  for (const unsigned set : {c.ellipses & within, c.dashes & within}) {
    for (unsigned starts = set & ~(set << 1); starts != 0; starts &= starts - 1) {
      const int first = __builtin_ctz(starts);
      const int length = RunLength(set, first);
      if (first + length < n && length % 2 != 0) stop |= 1U << first;
    }
  }
  {
    const unsigned set = c.marks & within;
    for (unsigned starts = set & ~(set << 1); starts != 0; starts &= starts - 1) {
      const int first = __builtin_ctz(starts);
      const int next = first + RunLength(set, first);
      if (next < n && ((c.spaces | closers) >> next & 1U) == 0) stop |= 1U << first;
    }
  }
  if ((stop & within) != 0) n = __builtin_ctz(stop & within);
  if (n == 0) return 0;
  const unsigned lanes = below(n);

  const unsigned commas = c.commas & lanes;
  const unsigned stops = c.stops & lanes;
  const unsigned spaces = c.spaces & lanes;
  const unsigned marks = c.marks & lanes;
  // The words: counted characters of no class that are no closing bracket, which begin sentences
  // and form endings; a closing bracket other than 」 may begin one too.
  const unsigned words =
      (c.quiet | c.prolonged | c.dots | c.ellipses | c.dashes | c.opening) & lanes;
  const unsigned begins = words | (c.closing & lanes);
  const unsigned counted = lanes & ~spaces;

  if (run_ != RunSet::None) EndRun(PairCode(bytes, 0));
  if (counted != 0) DecideIndent();
  // The sentences: one begins at a word when none goes on, and ends at a 。 ！ ？ after a
  // character of no class (in the lane before, or before lane 0 as the class carried tells);
  // 「 and 」 between, which change the regions, one at a time.
  const unsigned corners = c.corners & lanes;
  const unsigned noneBefore = ((begins | spaces | (cornerOpen & lanes)) << 1) |
                              static_cast<unsigned>(prevClass_ == CharClass::None);
  const unsigned ends = (stops | marks) & noneBefore;
  const std::int64_t baseAt = at_;
  for (int from = 0;;) {
    const unsigned rest = corners & (~0U << from);
    const int to = rest != 0 ? __builtin_ctz(rest) : n;
    if (from < to) Sentences(bytes, from, to, begins, words, ends, baseAt);
    if (to == n) break;
    CornerLane(bytes, to, (noneBefore >> to & 1U) != 0, baseAt);
    from = to + 1;
    if (from >= n) break;
  }
  at_ = baseAt;

  // The uses of the full-width forms, each place while there is room.
  const auto use = [&](FormPair pair, unsigned lanesOfForm) {
    if (lanesOfForm == 0) return;
    CheckPlaces& places = forms_[static_cast<int>(pair)][0];
    for (unsigned m = lanesOfForm; m != 0; m &= m - 1) ++places.count;  // few a stretch
    for (; lanesOfForm != 0 && places.kept.size() < keep_; lanesOfForm &= lanesOfForm - 1) {
      const int lane = __builtin_ctz(lanesOfForm);
      places.kept.push_back(
          CheckPlace{Clamped(line_), Clamped(column_ + lane), 1, static_cast<std::uint32_t>(pair)});
    }
  };
  use(FormPair::Comma, commas);
  use(FormPair::Period, stops);
  use(FormPair::Choonpu, c.prolonged & lanes);
  use(FormPair::Interpunct, c.dots & lanes);
  use(FormPair::Exclamation, c.exclaims & lanes);
  use(FormPair::Question, marks & ~c.exclaims);
  use(FormPair::Corner, corners);

  // The last lane: the previous character of what follows, and the run it is on.
  const int last = n - 1;
  const unsigned lastBit = 1U << last;
  prev_ = PairCode(bytes, last);
  const TextPosition at{line_, column_ + last};
  if (prev_ == kComma || prev_ == kFullStop) prevAt_ = at;
  prevClass_ = prev_ == kComma                                              ? CharClass::Comma
               : ((stops | marks | (corners & ~cornerOpen)) & lastBit) != 0 ? CharClass::Terminator
                                                                            : CharClass::None;
  const RunSet set = RunSetOf(prev_);
  if (set != RunSet::None) {
    const unsigned runLanes = set == RunSet::Ellipsis ? c.ellipses & lanes
                              : set == RunSet::Dash   ? c.dashes & lanes
                              : set == RunSet::Marks  ? marks
                                                      : lastBit;
    // The run's first lane: the lowest of the lanes of its set that reach the last unbroken.
    const unsigned gaps = ~runLanes & lanes;
    const int first = gaps == 0 ? 0 : 32 - __builtin_clz(gaps);
    run_ = set;
    runAt_ = TextPosition{line_, column_ + first};
    runLength_ = n - first;
  }
  if (counted != 0) lineCounted_ = true;
  column_ += n;
  ordinal_ += n;
  at_ += n;
  return std::size_t{2} * static_cast<std::size_t>(n);
}

std::size_t ChecksTracker::AsciiStretch(const unsigned char* bytes, unsigned available) {
  const AsciiLanes classes = ClassifyAscii(bytes);
  const int n =
      __builtin_ctz(~(classes.letters | classes.spaces | classes.quiet) | (~0U << available));
  if (n == 0) return 0;
  const unsigned lanes = (1U << n) - 1;
  const unsigned letters = classes.letters & lanes;
  const unsigned counted = (letters | classes.quiet) & lanes;

  // The run carried in goes on over the letters at lane 0, or ends there.
  const bool carried = run_ == RunSet::AsciiLatin && (letters & 1U) != 0;
  if (!carried && run_ != RunSet::None) EndRun(bytes[0]);
  if (counted != 0) DecideIndent();
  // A sentence begins at the first counted lane when none goes on; none ends here.
  if (!inSentence_ && counted != 0) {
    const int from = __builtin_ctz(counted);
    const std::int64_t baseAt = at_;
    at_ = baseAt + from;
    StartSentence(TextPosition{line_, column_ + from});
    at_ = baseAt;
  }
  if (inSentence_ && depth_ > 0) sentenceInRegion_ = true;
  // The ending: the last counted lanes.
  if (counted != 0) {
    const int k = limits_.endingLength;
    unsigned left = counted;
    int chosen[10];
    int count = 0;
    for (; left != 0 && count < k; ++count) {
      const int lane = 31 - __builtin_clz(left);
      chosen[count] = lane;
      left &= ~(1U << lane);
    }
    for (int j = count - 1; j >= 0; --j) {
      endingRing_[endingCount_ % k] = bytes[chosen[j]];
      ++endingCount_;
    }
    lineCounted_ = true;
  }
  // The runs of letters: each that ends inside is a use of the ASCII form; the last goes on.
  unsigned starts = letters & ~((letters << 1) | static_cast<unsigned>(carried));
  CheckPlaces& uses = forms_[static_cast<int>(FormPair::Latin)][0];
  if (carried) {  // it ends at the first lane that is no letter, if there is one
    const int length = __builtin_ctz(~letters);  // its letters here
    runLength_ += length;
    if (length < n) EndRun(bytes[length]);
  }
  for (; starts != 0; starts &= starts - 1) {
    const int first = __builtin_ctz(starts);
    const int length = __builtin_ctz(~(letters >> first));
    if (first + length < n) {
      ++uses.count;
      if (uses.kept.size() < keep_) {
        uses.kept.push_back(CheckPlace{Clamped(line_), Clamped(column_ + first), Clamped(length),
                                       static_cast<std::uint32_t>(FormPair::Latin)});
      }
    } else {  // the last lane's run goes on into the next stretch
      run_ = RunSet::AsciiLatin;
      runAt_ = TextPosition{line_, column_ + first};
      runLength_ = length;
    }
  }
  prev_ = bytes[n - 1];
  prevClass_ = CharClass::None;
  column_ += n;
  ordinal_ += n;
  at_ += n;
  return static_cast<std::size_t>(n);
}
#endif

void ChecksTracker::TakeCharacters(const unsigned char* bytes, std::size_t i, std::size_t size) {
  while (i < size) {
    const unsigned b = bytes[i];
#if VELTOMA_KERNEL_SSE2
    // Sixteen pairs at a time, without places to move: the last bytes of the block through a
    // copy with zeros after them, which stop a stretch.
    if (wide_ && locate_ == nullptr && lineOpen_ && !minusPending_ && b >= 0x80) {
      const unsigned char* at = bytes + i;
      unsigned char tail[64];
      const auto available = static_cast<unsigned>(std::min<std::size_t>(size - i, 64));
      if (available < 64) {
        std::memset(tail, 0, sizeof tail);
        std::memcpy(tail, at, available);
        at = tail;
      }
      const std::size_t taken = PairStretch(at, available / 2);
      if (taken > 0) {
        i += taken;
        continue;
      }
    }
#endif
#if VELTOMA_KERNEL_SSE2
    // ASCII letters, spaces and the quiet rest sixteen at a time, in the same way.
    if (wide_ && locate_ == nullptr && lineOpen_ && !minusPending_ && b >= 0x20 && b < 0x7F) {
      const unsigned char* at = bytes + i;
      unsigned char tail[16];
      const auto available = static_cast<unsigned>(std::min<std::size_t>(size - i, 16));
      if (available < 16) {
        std::memset(tail, 0, sizeof tail);
        std::memcpy(tail, at, available);
        at = tail;
      }
      const std::size_t taken = AsciiStretch(at, available);
      if (taken > 0) {
        i += taken;
        continue;
      }
    }
#endif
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
    if (c == 0x0D) continue;
    if (c == 0x1A) {
      ended_ = true;
      return;
    }
    if (IsLeadByte(c)) {
      while (i < size && bytes[i] == 0x0D) ++i;
      if (i == size) {
        pendingLead_ = c;
        return;
      }
      ended_ = bytes[i] == 0x1A;  // a lead byte that the end of the text cuts off
      c = c * 256 + (ended_ ? kEndOfText : bytes[i++]);
    }
    Character(c);
    if (ended_) return;
  }
}

ChecksResult ChecksTracker::Finish() {
  if (pendingLead_ >= 0) Character(pendingLead_ * 256 + kEndOfText);
  pendingLead_ = -1;
  ended_ = false;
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
