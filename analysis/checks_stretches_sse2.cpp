// The manuscript checks' stretches with SSE2, for the SSE2 kernel and the AVX2 one, whose
// processors have SSE2: quiet pairs, punctuation, brackets and spaces 16 pairs at a time, ASCII
// letters, spaces and quiet bytes 16 at a time, from masks; what a rule reports, and every
// other character, takes the rules one by one.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "analysis/kernel.h"
#include "analysis/manuscript_checks.h"

namespace {

// 、 。 ー ・
constexpr int kProlonged = 0x815B;
constexpr int kInterpunct = 0x8145;
constexpr int kComma = 0x8141;
constexpr int kFullStop = 0x8142;

// value within 32 bits, the largest kept for what is beyond.
std::uint32_t Clamped(std::int64_t value) {
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(value, 0, std::numeric_limits<std::uint32_t>::max()));
}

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
  const __m128i quiet = _mm_or_si128(
      _mm_or_si128(BytesInRange(leads, 0x83, 0x9F), BytesInRange(leads, 0xE0, 0xFF)),
      _mm_or_si128(_mm_cmpeq_epi8(leads, _mm_set1_epi8(static_cast<char>(0x80))),
                   _mm_and_si128(_mm_cmpeq_epi8(leads, _mm_set1_epi8(static_cast<char>(0x82))),
                                 BytesInRange(trails, 0x9F, 0xFF))));
  return static_cast<unsigned>(_mm_movemask_epi8(quiet));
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

}  // namespace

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

std::size_t TakeChecksStretchSse2(ChecksTracker& tracker, const unsigned char* bytes,
                                  unsigned available, bool pairs) {
  return pairs ? tracker.PairStretch(bytes, available) : tracker.AsciiStretch(bytes, available);
}

std::size_t ChecksQuietPairsSse2(const unsigned char* bytes, std::size_t size) {
  std::size_t i = 0;
  while (i + 32 <= size) {
    const unsigned quiet = QuietPairLanes(bytes + i);
    if (quiet != 0xFFFF) return i + 2 * static_cast<std::size_t>(__builtin_ctz(~quiet));
    i += 32;
  }
  return i;
}
