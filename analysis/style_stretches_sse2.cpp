// The style's stretches with SSE2, for the SSE2 kernel and the AVX2 one, whose processors have
// SSE2: letters, ー and 々 in pairs, ASCII letters, digits and spaces, commas and terminators are
// taken 16 pairs or 16 bytes at a time from masks, the runs counted from the masks' bits; a kanji
// run that grows long inside such a stretch, and every other character, take the rules one by
// one (StyleTracker::Character).
#include <emmintrin.h>

#include <algorithm>
#include <array>

#include "analysis/kernel.h"
#include "analysis/style_stats.h"
#include "analysis/text_reader.h"

namespace {

// One bit a byte lane of mask.
unsigned ByteBits(__m128i mask) { return static_cast<unsigned>(_mm_movemask_epi8(mask)); }

// Every byte lane set to b.
__m128i Bytes(int b) { return _mm_set1_epi8(static_cast<char>(b)); }

// Byte lanes: all ones where low <= b <= high, by InRange's wrap-around with unsigned saturation.
__m128i BytesInRange(__m128i b, int low, int high) {
  return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(b, Bytes(low)), Bytes(high - low)),
                        _mm_setzero_si128());
}

// The bits set in each byte value, for the counts of the masks (no bit-count instruction is
// assumed).
constexpr std::array<std::uint8_t, 256> kBitsSet = [] {
  std::array<std::uint8_t, 256> bits{};
  for (int i = 1; i < 256; ++i) bits[i] = static_cast<std::uint8_t>((i & 1) + bits[i / 2]);
  return bits;
}();

// Whether bits holds more than limit bits set one after another: each step keeps the bits that
// have as many set bits below them as the step has gathered, doubling them while it can.
bool HasStretchLongerThan(unsigned bits, int limit) {
  if (limit >= 16) return false;  // the lanes of a stretch are fewer
  const int wanted = limit + 1;
  int have = 1;
  for (; have * 2 <= wanted; have *= 2) bits &= bits >> have;
  return (bits & bits >> (wanted - have)) != 0;
}

// The bits set in each of the four 16-bit fields of bits, in those fields.
std::uint64_t BitsSetByField(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555U;
  bits = (bits & 0x3333333333333333U) + ((bits >> 2) & 0x3333333333333333U);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FU;
  return (bits + (bits >> 8)) & 0x00FF00FF00FF00FFU;
}

// The bits set among the low 16 of bits.
int BitsSet16(unsigned bits) { return kBitsSet[bits & 0xFF] + kBitsSet[(bits >> 8) & 0xFF]; }

// The bits set in bits, one step a bit: for the few commas and spaces of a stretch.
int FewBitsSet(unsigned bits) {
  int count = 0;
  for (; bits != 0; bits &= bits - 1) ++count;
  return count;
}

// The highest bit set of bits, which is not 0.
int HighestBit(unsigned bits) { return 31 - __builtin_clz(bits); }

// The bits of a lane of a run of one kind, given the lanes of its letters and whether the run
// before lane 0 is of the kind: the first lane of each of its runs.
unsigned RunStarts(unsigned lanes, bool carried) {
  return lanes & ~((lanes << 1) | static_cast<unsigned>(carried));
}

// The marks among marks (ー or 々) that go on runs of letters: those that follow, directly or over
// marks only, a lane of letters (or lane 0 when the run before it is of their kind).
unsigned MarksOnRuns(unsigned marks, unsigned letters, bool carried) {
  const unsigned firsts = ((letters << 1) | static_cast<unsigned>(carried)) & marks;
  // Adding the first mark of each stretch to the marks carries through the stretch and clears it.
  return marks & ~(marks + firsts);
}

}  // namespace

void StyleTracker::StretchSentences(int n, unsigned words, unsigned commas, unsigned terminators,
                                    unsigned spaces) {
  // Sentences: one begins at the first word when none goes on, and ends at a terminator after a
  // character of class None; the commas, spaces and terminators between belong to none.
  const unsigned ends = terminators & ~(((commas | terminators) << 1) |
                                        static_cast<unsigned>(prevClass_ != CharClass::None));
  for (int from = 0;;) {
    if (!inSentence_) {
      const unsigned begins = words & (~0U << from);
      if (begins == 0) break;
      from = __builtin_ctz(begins);
      const TextPosition at{line_, column_ + from};
      inSentence_ = true;
      sentenceStart_ = locate_ != nullptr ? locate_(locateContext_, at, ordinal_ + from) : at;
      sentenceStartIndex_ = line_ + ordinal_ + from;
      sentenceLength_ = 0;
      sentenceCommas_ = 0;
    }
    const unsigned end = ends & (~0U << from);
    // The lanes from `from` up to the end, or to the last lane: all counted but the spaces.
    const int to = end != 0 ? __builtin_ctz(end) + 1 : n;
    const unsigned part = ((1U << to) - 1) & (~0U << from);
    sentenceLength_ += to - from - FewBitsSet(spaces & part);
    sentenceCommas_ += FewBitsSet(commas & part);
    if (end == 0) break;
    EndSentence(ordinal_ + to - 1);
    from = to;
  }
}

std::size_t StyleTracker::AsciiStretch(const unsigned char* bytes, unsigned available) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  // Stopped at 0x80-0xFF and the controls, below 0x20 as signed bytes.
  const int n =
      __builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(b, Bytes(0x20)))) |
                    (~0U << available));
  if (n == 0) return 0;
  const unsigned lanes = (1U << n) - 1;
  const unsigned spaces = ByteBits(_mm_cmpeq_epi8(b, Bytes(' '))) & lanes;
  const unsigned commas = ByteBits(_mm_cmpeq_epi8(b, Bytes(','))) & lanes;
  const unsigned terminators =
      ByteBits(_mm_or_si128(_mm_cmpeq_epi8(b, Bytes('!')), _mm_cmpeq_epi8(b, Bytes('?')))) & lanes;
  const unsigned letters =
      ByteBits(_mm_or_si128(BytesInRange(b, 'A', 'Z'), BytesInRange(b, 'a', 'z'))) & lanes;
  const unsigned counted = lanes & ~spaces;
  // A kanji run before them ends at lane 0; the sentence it is in goes on.
  if (run_ == RunKind::Kanji && runLength_ > limits_.kanjiRun) AddLongKanjiRun(runLength_);
  StretchSentences(n, counted & ~commas & ~terminators, commas, terminators, spaces);
  const unsigned last = 1U << (n - 1);
  prevClass_ = (terminators & last) != 0 ? CharClass::Terminator
               : (commas & last) != 0    ? CharClass::Comma
                                         : CharClass::None;
  if (terminators != 0) lineHasMark_ = true;  // ! and ?
  if (counted != 0) lastOnLine_ = bytes[HighestBit(counted)];
  const unsigned starts = RunStarts(letters, run_ == RunKind::Latin);
  RunTally& latin = result_.counts.runs[static_cast<int>(RunKind::Latin)];
  latin.runs += BitsSet16(starts);
  latin.chars += BitsSet16(letters);
  if ((letters >> (n - 1) & 1U) != 0) {
    runLength_ = starts != 0 ? n - HighestBit(starts) : runLength_ + n;
    run_ = RunKind::Latin;
  } else {
    run_ = RunKind::None;
    runLength_ = 0;
  }
  lineHasChars_ = true;
  column_ += n;
  ordinal_ += n;
  return static_cast<std::size_t>(n);
}

namespace {

// The classes of 16 pairs of bytes, one bit a lane (a pair) each, lane 0 the first pair.
struct PairLanes {
  unsigned hiragana, katakana, kanji, latin;  // the letters of each kind of run
  unsigned prolonged, iteration;              // ー and 々
  unsigned others;       // 「 『 』 ・ …: counted, of class None, on no run
  unsigned spaces;       // the ideographic space
  unsigned commas;       // 、 ，
  unsigned terminators;  // 。 ． ？ ！ 」
  unsigned marks;        // 、 。 ・ … ！ ？, which make a line narration
};

// The code of the pair in lane `lane` of bytes.
int PairCode(const unsigned char* bytes, int lane) {
  const std::size_t at = std::size_t{2} * static_cast<std::size_t>(lane);
  return bytes[at] * 256 + bytes[at + 1];
}

// The bytes of n pairs.
std::size_t PairBytes(int n) { return std::size_t{2} * static_cast<std::size_t>(n); }

// Classifies the 16 pairs of the 32 bytes at bytes, their leads and their trails each in one
// register of 16 byte lanes.
PairLanes ClassifyPairs(const unsigned char* bytes) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
  const __m128i byte = _mm_set1_epi16(0xFF);
  const __m128i leads = _mm_packus_epi16(_mm_and_si128(low, byte), _mm_and_si128(high, byte));
  const __m128i trails = _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
  const __m128i lead82 = _mm_cmpeq_epi8(leads, Bytes(0x82));
  // The trails of the pairs that begin with 0x81, the punctuation; 0 for the others, which
  // none of the codes below has.
  const __m128i of81 = _mm_and_si128(trails, _mm_cmpeq_epi8(leads, Bytes(0x81)));
  const auto is = [&](int trail) { return _mm_cmpeq_epi8(of81, Bytes(trail)); };
  PairLanes lanes{};
  lanes.hiragana = ByteBits(_mm_and_si128(lead82, BytesInRange(trails, 0x9F, 0xF1)));
  lanes.katakana =
      ByteBits(_mm_and_si128(_mm_cmpeq_epi8(leads, Bytes(0x83)), BytesInRange(trails, 0x40, 0x93)));
  // A lead byte 0x89-0x9F or 0xE0-0xFF, or 0x88 with 0x9F and up.
  lanes.kanji = ByteBits(_mm_or_si128(
      _mm_or_si128(BytesInRange(leads, 0x89, 0x9F), BytesInRange(leads, 0xE0, 0xFF)),
      _mm_and_si128(_mm_cmpeq_epi8(leads, Bytes(0x88)), BytesInRange(trails, 0x9F, 0xFF))));
  lanes.latin = ByteBits(_mm_and_si128(lead82, BytesInRange(trails, 0x60, 0x8F)));
  lanes.prolonged = ByteBits(is(kProlongedSoundMark & 0xFF));
  lanes.iteration = ByteBits(is(kIterationMark & 0xFF));
  const __m128i comma = is(0x41);                             // 、
  const __m128i fullStop = is(0x42);                          // 。
  const __m128i middleDot = is(0x45);                         // ・
  const __m128i ellipsis = is(0x63);                          // …
  const __m128i question = _mm_or_si128(is(0x48), is(0x49));  // ？ ！
  lanes.others = ByteBits(_mm_or_si128(_mm_or_si128(middleDot, ellipsis),
                                       _mm_or_si128(is(0x75), BytesInRange(of81, 0x77, 0x78))));
  lanes.spaces = ByteBits(is(0x40));
  lanes.commas = ByteBits(_mm_or_si128(comma, is(0x43)));
  lanes.terminators =
      ByteBits(_mm_or_si128(_mm_or_si128(fullStop, is(0x44)), _mm_or_si128(question, is(0x76))));
  lanes.marks = ByteBits(_mm_or_si128(_mm_or_si128(comma, fullStop),
                                      _mm_or_si128(_mm_or_si128(middleDot, ellipsis), question)));
  return lanes;
}

}  // namespace

std::size_t StyleTracker::PairStretch(const unsigned char* bytes, unsigned available) {
  const PairLanes classes = ClassifyPairs(bytes);
  const unsigned hiragana = classes.hiragana;
  const unsigned katakana = classes.katakana;
  const unsigned kanji = classes.kanji;
  const unsigned latin = classes.latin;
  const unsigned prolonged = classes.prolonged;
  const unsigned iteration = classes.iteration;
  // The words: counted characters of class None.
  const unsigned words =
      hiragana | katakana | kanji | latin | prolonged | iteration | classes.others;
  const int n = __builtin_ctz(~(words | classes.spaces | classes.commas | classes.terminators) |
                              (~0U << available));
  if (n == 0) return 0;
  const unsigned lanes = (1U << n) - 1;
  const bool afterKatakana = run_ == RunKind::Katakana;
  const bool afterKanji = run_ == RunKind::Kanji;
  // The lanes of the kanji runs, 々 on those it follows.
  const unsigned kanjiRuns = (kanji | MarksOnRuns(iteration, kanji, afterKanji)) & lanes;
  // The kanji run carried in: its characters in this stretch, and whether it ends in it.
  const int carried = afterKanji ? __builtin_ctz(~kanjiRuns) : 0;
  // A run begun here that is long already takes every rule, character by character.
  const unsigned begunHere = kanjiRuns >> carried << carried;
  if (BitsSet16(begunHere) > limits_.kanjiRun &&
      HasStretchLongerThan(begunHere, limits_.kanjiRun)) {
    for (int lane = 0; lane < n; ++lane) Character(PairCode(bytes, lane));
    return PairBytes(n);
  }
  if (carried < n && afterKanji && runLength_ + carried > limits_.kanjiRun) {
    AddLongKanjiRun(runLength_ + carried);
  }
  const unsigned commas = classes.commas & lanes;
  const unsigned spaces = classes.spaces & lanes;
  const unsigned terminators = classes.terminators & lanes;
  StretchSentences(n, words & lanes, commas, terminators, spaces);
  const unsigned last = 1U << (n - 1);
  prevClass_ = (terminators & last) != 0 ? CharClass::Terminator
               : (commas & last) != 0    ? CharClass::Comma
                                         : CharClass::None;
  if ((classes.marks & lanes) != 0) lineHasMark_ = true;
  if (const unsigned shown = lanes & ~spaces; shown != 0) {
    const int at = HighestBit(shown);
    lastOnLine_ = PairCode(bytes, at);
  }
  // The runs, four kinds of 16 lanes in one word, by RunKind: their characters, ー on the
  // katakana runs it follows, and the first lane of each run, lane 0 only after another kind.
  const std::uint64_t all =
      std::uint64_t{hiragana & lanes} |
      std::uint64_t{(katakana | MarksOnRuns(prolonged, katakana, afterKatakana)) & lanes} << 16 |
      std::uint64_t{kanjiRuns} << 32 | std::uint64_t{latin & lanes} << 48;
  const std::uint64_t carriedOn =
      run_ == RunKind::None ? 0 : std::uint64_t{1} << (16 * static_cast<int>(run_));
  const std::uint64_t starts = all & ~(((all << 1) & 0xFFFEFFFEFFFEFFFEU) | carriedOn);
  stretchChars_ += BitsSetByField(all);
  stretchRuns_ += BitsSetByField(starts);
  if (++stretchesSinceSum_ == kStretchesBeforeSum) SumStretches();
  // The run that the last lane is on.
  RunKind lastKind = RunKind::None;
  if (const std::uint64_t atLast = all >> (n - 1) & 0x0001000100010001U; atLast == 0) {
    runLength_ = 0;
  } else {
    const int field = __builtin_ctzll(atLast) / 16;
    lastKind = static_cast<RunKind>(field);
    if (const auto begun = static_cast<unsigned>(starts >> (16 * field) & 0xFFFF); begun == 0) {
      runLength_ += n;  // the run carried in goes on
    } else {
      const int first = HighestBit(begun);
      runLength_ = n - first;
      runStart_ = TextPosition{line_, column_ + first};
      runStartOrdinal_ = ordinal_ + first;
    }
  }
  run_ = lastKind;
  lineHasChars_ = true;
  column_ += n;
  ordinal_ += n;
  return PairBytes(n);
}

void StyleTracker::TakeStretches(const unsigned char* bytes, std::size_t i, std::size_t size) {
  while (i < size) {
    if (bytes[i] == kLineBreak) {
      LineBreak();
      ++i;
      continue;
    }
    // The last bytes of the run through a copy with zeros after them, which stop a stretch.
    unsigned char tail[32];
    unsigned available = 0;
    const unsigned char* at = WideWindow(bytes + i, size - i, tail, available);
    const std::size_t taken =
        *at < 0x80 ? AsciiStretch(at, std::min(available, 16U)) : PairStretch(at, available / 2);
    if (taken > 0) {
      i += taken;
      continue;
    }
    int c = bytes[i++];
    if (IsLeadByte(c)) c = PairWith(c, bytes, i, size);
    Character(c);
  }
}

void TakeStyleStretchesSse2(StyleTracker& tracker, const unsigned char* bytes, std::size_t from,
                            std::size_t size) {
  tracker.TakeStretches(bytes, from, size);
}
