// The kernels of the analysis: the same steps, with the stretches of
// characters taken by the instructions of one processor or another.
//
// Each kernel is compiled in a file of its own: AVX2, 32 bytes at a time (in
// the 64-bit x86 build, where the processor has AVX2, which it is asked when
// the program starts), SSE2, 16 bytes at a time (on every x86-64, and in the
// 32-bit Windows build, which requires it), and the portable one, one
// character at a time, which every processor runs. Beside AVX2 and SSE2 the
// mask kernels (kernel_masks.h) classify each block of 64 bytes once into bit
// masks and count the tallies from them; they come after the stretch kernels
// of the same instructions, which are faster on most texts. Every
// kernel gives the same tallies, the same places of corner brackets and the
// same last manuscript column for every text; the tests run each of them
// against the naive reference. The analysis, and the command line's decoder
// for its look over ASCII, run the current kernel: the first of Kernels()
// unless a test or a benchmark chooses another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/analysis_state.h"
#include "analysis/stats_record.h"

class ChecksTracker;
class StyleTracker;
class TextReader;

// What one look over bytes of a text that is ASCII so far finds.
struct AsciiLook {
  std::size_t ascii;      // the bytes before the first that is not ASCII
  bool endOfText;         // a 0x1A among those bytes
  std::int64_t lineEnds;  // the line ends (0x0A) among those bytes
};

// One kernel: its name and what it runs.
struct AnalysisKernel {
  const char* name;  // "AVX2", "AVX2Masks", "SSE2", "SSE2Masks", "Portable"
  // ContinueAnalysis, with this kernel's stretches.
  AnalyzeResult (*continueAnalysis)(TextReader& reader, AnalysisState& state,
                                    const AnalysisObserver* observer);
  // Looks over bytes[0..count) in one sweep, as far as they are ASCII.
  AsciiLook (*lookOverAscii)(const unsigned char* bytes, std::size_t count);
  // The reader's map of the carriage returns of a block: bit k of map[w] for byte 32 w + k of
  // the first words x 32 bytes of buffer; null where the reader looks for each with memchr.
  void (*mapCarriageReturns)(const unsigned char* buffer, std::uint32_t* map, int words);
  // The papers' masks of the first bytes of a chunk, bit i of word i / 64 for byte i, the chunk
  // zero for a word and a byte beyond them: starts where characters begin, cellTaking those
  // that take a cell on manuscript paper (not a line break, not a digit after a digit, with
  // digitBefore whether the byte before the chunk was a digit, then the chunk's last), lineBreaks
  // the line breaks.
  void (*paperMasks)(const unsigned char* chunk, int bytes, bool& digitBefore,
                     std::uint64_t* starts, std::uint64_t* cellTaking, std::uint64_t* lineBreaks);
  // The style's stretches: tracker takes bytes[from..size), the wide steps where they can;
  // null where the tracker takes every character by its rules.
  void (*takeStyleStretches)(StyleTracker& tracker, const unsigned char* bytes, std::size_t from,
                             std::size_t size);
  // The manuscript checks' stretches: tracker takes the pairs (pairs) or ASCII bytes at bytes, of
  // which available are the text's, at once; returns the bytes taken. Null where the checks
  // take every character by their rules.
  std::size_t (*takeChecksStretch)(ChecksTracker& tracker, const unsigned char* bytes,
                                   unsigned available, bool pairs);
  // The bytes of the quiet pairs that begin bytes, in whole groups of 32 bytes within size: all
  // of them when they are fewer than 32 from the end.
  std::size_t (*checksQuietPairs)(const unsigned char* bytes, std::size_t size);
};

// The portable kernel, in every build.
extern const AnalysisKernel kPortableKernel;

// The SSE2 kernel, in the builds for processors that have SSE2 (KernelAt lists it there).
extern const AnalysisKernel kSse2Kernel;

// The SSE2 mask kernel, in the same builds as the SSE2 kernel: the mask stage 16 bytes at a time.
extern const AnalysisKernel kSse2MasksKernel;

// The AVX2 kernel, in the 64-bit x86 build (KernelAt lists it where ProcessorHasAvx2()).
extern const AnalysisKernel kAvx2Kernel;

// The SSE2 kernel's steps for the reader, the page formats and the style, which the AVX2 kernel
// shares (its processors have SSE2); in the builds that have the SSE2 kernel.
void MapCarriageReturnsSse2(const unsigned char* buffer, std::uint32_t* map, int words);
void PaperMasksSse2(const unsigned char* chunk, int bytes, bool& digitBefore, std::uint64_t* starts,
                    std::uint64_t* cellTaking, std::uint64_t* lineBreaks);
void TakeStyleStretchesSse2(StyleTracker& tracker, const unsigned char* bytes, std::size_t from,
                            std::size_t size);
std::size_t TakeChecksStretchSse2(ChecksTracker& tracker, const unsigned char* bytes,
                                  unsigned available, bool pairs);
std::size_t ChecksQuietPairsSse2(const unsigned char* bytes, std::size_t size);

// Whether this processor runs the AVX2 kernel; in the 64-bit x86 build only.
bool ProcessorHasAvx2();

// The AVX2 mask kernel, in the 64-bit x86 build (KernelAt lists it where
// ProcessorHasAvx2Masks()): each block of 64 bytes classified once into bit masks, the tallies
// counted from them.
extern const AnalysisKernel kAvx2MasksKernel;

// Whether this processor runs the AVX2 mask kernel (AVX2 and BMI2); in the 64-bit x86 build only.
bool ProcessorHasAvx2Masks();

// How many kernels this build has that this processor runs.
std::size_t KernelCount();

// Kernel i of those this processor runs, 0 <= i < KernelCount(): the fastest first, the
// portable one last.
const AnalysisKernel& KernelAt(std::size_t i);

// The kernel named name (as AnalysisKernel::name) of those this processor runs, or null when
// there is none.
const AnalysisKernel* FindKernel(const char* name);

// The kernel that every analysis and look over ASCII runs.
const AnalysisKernel& CurrentKernel();

// Makes kernel, one of this build's, the current kernel for what begins after; for the tests
// and the benchmarks, before they start analyses.
void UseKernel(const AnalysisKernel& kernel);
