// A libFuzzer target: arbitrary bytes as a text, through the real reader, the
// analysis and FormatResults, against the naive reference analysis.
//
// Each input is analysed twice on each kernel of the analysis, with readers of the window's
// 512-byte blocks and of the command line's large ones. As it is: the bytes are written to a
// file on tmpfs (/dev/shm, else $TMPDIR, else /tmp), one file per process so that -fork and -jobs
// workers keep apart, and read through the reader's own file access. And shaped as Shift_JIS text:
// each byte picks a character that the rules single out (letters of each set, punctuation,
// brackets, digits, spaces, line ends, lone lead bytes) and how many times it follows, so that the
// mutations explore the stretches of letters and ASCII and where they stop; that text is read from
// memory in blocks of a size the input chooses, telling the places of its corner brackets as the
// command line asks, and once more with its runs told to a style tracker, whose figures and
// places must be the naive reference's too, as the checks' places must be, of both texts. Whatever
// the bytes, the analysis must give the reference's result, tallies and last manuscript column (and
// the places of the brackets), and the formatted table must keep to what holds for every text: no
// row longer than its room, every share between 0.00 and 100.00, no more bracketed characters or
// sentences than there are in all. The page formats of the command line are counted over both texts
// too, against their own reference. A breach aborts, which libFuzzer reports with the input that
// caused it; so does a breach of the analysis's own invariants, which the fuzz build checks.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/kernel.h"
#include "analysis/manuscript_checks.h"
#include "analysis/papers.h"
#include "analysis/style_stats.h"
#include "analysis/text_stats.h"
#include "report/result_format.h"
#include "report/result_grid.h"
#include "tests/analysis/memory_source.h"
#include "tests/analysis/paper_reference.h"
#include "tests/analysis/reference_checks.h"
#include "tests/analysis/reference_stats.h"
#include "tests/analysis/reference_style.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "veltoma fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// The input file's path, set once before the first input. A plain array, so
// that it is still there when the exit handler removes the file.
char gInputPath[512];

const char* FolderForInputs() {
  if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

void RemoveInput() { unlink(gInputPath); }

void WriteInput(const std::uint8_t* data, std::size_t size) {
  const int fd = open(gInputPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Fail("cannot write " + std::string(gInputPath));
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) Fail("cannot write " + std::string(gInputPath));
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

// A share row reads "COUNT (PERCENT%)"; the percent must lie within 0.00-100.00.
void CheckShare(const ResultGrid& grid, int row) {
  const std::string text = RowText(grid, row);
  // A share whose divisor is 0 shows its count alone.
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) return;
  const std::size_t open = text.find(" (");
  if (open == std::string::npos || text.size() < open + 4 ||
      text.compare(text.size() - 2, 2, "%)") != 0) {
    Fail("row " + std::to_string(row) + " is no share: " + text);
  }
  const char* first = text.data() + open + 2;
  const char* last = text.data() + text.size() - 2;
  double percent = -1;
  const auto parsed = std::from_chars(first, last, percent);
  if (parsed.ec != std::errc() || parsed.ptr != last || !(percent >= 0.0 && percent <= 100.0)) {
    Fail("row " + std::to_string(row) + " has a share out of 0.00-100.00: " + text);
  }
}

// The characters a shaped text is made of, as Shift_JIS bytes; the last is a lone NUL.
const char* const kShapes[] = {
    "\x82\xA0", "\x82\xF1", "\x82\x9F",   "\x83\x41", "\x83\x93", "\x88\x9F", "\x88\x9E",
    "\x9F\xFC", "\xE0\x40", "\xFC\xFC",   "\x83\x90", "\x83\x94", "\x81\x5B", "\x81\x40",
    "\x81\x41", "\x81\x42", "\x81\x43",   "\x81\x44", "\x81\x48", "\x81\x49", "\x81\x75",
    "\x81\x76", "\x81\x77", "\x81\x78",   "\x82\x4F", "\x82\x50", "\x82\x60", "\x82\x8F",
    "\x82\x90", "\xB1",     "\xA1",       "\xA2",     "\xA3",     "\xA4",     "\xDE",
    "a",        "Z",        "0",          "7",        " ",        ",",        "!",
    "?",        "\x81\x63", "\x81\x5C",   "\x81\x7C", "\x81\x45", "\x81\x69", "\x81\x6A",
    "\xA5",     "\xB0",     "(",          "\x8C\xDC", ".",        "\t",       "\n",
    "\r\n",     "\r",       "\x82\r\xA0", "\x82\n",   "\x82",     "\x1A",     ""};
constexpr std::size_t kShapeCount = sizeof kShapes / sizeof kShapes[0];
constexpr int kCopies[] = {1, 2, 4, 19};

// The text that the bytes after the first shape: each byte picks a character
// (its value modulo the number of shapes) and a count of 1, 2, 4 or 19
// copies (its value divided by 64).
std::string Shape(const std::uint8_t* data, std::size_t size) {
  std::string text;
  for (std::size_t i = 1; i < size; ++i) {
    const std::size_t pick = data[i] % kShapeCount;
    const int copies = kCopies[data[i] / 64];
    for (int k = 0; k < copies; ++k) {
      if (pick == kShapeCount - 1) {
        text.push_back('\0');
      } else {
        text += kShapes[pick];
      }
    }
  }
  return text;
}

// Tells the places of corner brackets to a vector of BracketPlace.
void OnBracket(void* context, int code, std::int64_t line, std::int64_t column) {
  static_cast<std::vector<BracketPlace>*>(context)->emplace_back(code, line, column);
}

// Checks the analysis that ended in state with result against the reference for bytes, and
// the places of corner brackets it told, when not null.
void CheckAgainstReference(const std::string& bytes, AnalyzeResult result,
                           const AnalysisState& state, const char* how,
                           const std::vector<BracketPlace>* places = nullptr) {
  TextStats want{};
  int wantColumn = 0;
  std::vector<BracketPlace> wantPlaces;
  const AnalyzeResult wantResult =
      ReferenceAnalyze(bytes, want, &wantColumn, places != nullptr ? &wantPlaces : nullptr);
  if (result != wantResult) {
    Fail(std::string(how) + ": result " + std::to_string(result) + ", the reference gives " +
         std::to_string(wantResult));
  }
  const std::string difference = StatsDifference(state.stats, want);
  if (!difference.empty()) {
    Fail(std::string(how) + ": tallies differ from the reference (got/want): " + difference);
  }
  if (result == AnalyzeOk && state.column != wantColumn) {
    Fail(std::string(how) + ": column " + std::to_string(state.column) + ", the reference gives " +
         std::to_string(wantColumn));
  }
  if (places != nullptr && *places != wantPlaces) {
    Fail(std::string(how) + ": the places of corner brackets differ from the reference's");
  }
}

// Checks the style of the shaped text, taken run after run as a reader of blocks of blockSize
// forms it, as the command line hands it over, against the reference, with limits low enough that
// small texts pass them.
void CheckStyle(const std::string& shaped, int blockSize, int pick) {
  const StyleLimits limits{1 + pick % 8, pick % 3, 1 + pick % 4};
  StyleTracker tracker(limits);
  HearText(shaped, blockSize, tracker);
  const std::string difference =
      StyleDifference(tracker.Finish(), ReferenceStyleOf(shaped, limits));
  if (!difference.empty()) Fail("style differs from the reference in: " + difference);
}

// Checks the manuscript checks of a text, taken as the command line takes them, in the runs that
// a reader forms of it, its blocks read blockSize bytes at a time, against the reference, with
// limits that small texts pass.
void CheckChecks(const std::string& text, int blockSize, int pick, const char* what) {
  const CheckLimits limits{1 + pick % 4, 1 + pick % 3, 1 + pick % 3};
  ChecksTracker tracker(limits);
  HearText(text, blockSize, tracker);
  const std::string difference =
      ChecksDifference(tracker.Finish(), ReferenceChecksOf(text, limits));
  if (!difference.empty())
    Fail(std::string(what) + ": checks differ from the reference in: " + difference);
}

// Analyses the input on the current kernel with readers of blocks of blockSize bytes, shaped
// and as it is, against the reference; true when the bytes as they are are a whole text, whose
// tallies got then holds.
bool AnalyseOnKernel(const std::uint8_t* data, std::size_t size, int blockSize, TextStats& got) {
  const std::string how =
      std::string(CurrentKernel().name) + ", blocks of " + std::to_string(blockSize) + ", ";
  // Shaped as Shift_JIS text, from memory in reads of 1 to 255 bytes, or of whole blocks.
  const std::string shaped = Shape(data, size);
  MemorySource source{shaped, size == 0 || data[0] == 0 ? blockSize : data[0]};
  TextReader memory(blockSize);
  memory.OpenSource(MemorySource::Read, &source);
  std::vector<BracketPlace> places;
  AnalysisObserver observer;
  observer.context = &places;
  observer.onBracket = OnBracket;
  AnalysisState shapedState;
  CheckAgainstReference(shaped, ContinueAnalysis(memory, shapedState, &observer), shapedState,
                        (how + "shaped text").c_str(), &places);
  CheckStyle(shaped, source.blockSize, size == 0 ? 0 : data[0]);
  CheckChecks(shaped, source.blockSize, size == 0 ? 0 : data[0], "shaped text");

  // The bytes as they are, from a file.
  TextReader reader(blockSize);
  if (!reader.Open(gInputPath)) Fail("cannot open " + std::string(gInputPath));
  AnalysisState state;
  const AnalyzeResult result = ContinueAnalysis(reader, state);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckAgainstReference(bytes, result, state, (how + "raw bytes").c_str());
  CheckChecks(bytes, blockSize, size == 0 ? 0 : data[0], "raw bytes");
  got = state.stats;
  return result == AnalyzeOk;
}

// Counts page formats over bytes handed over in blocks of block bytes, as the command line's
// tap hands them, against the reference of one character at a time: the formats of the window
// and of contests, the smallest and largest, and one of a size the input chooses. Under the
// manuscript rules on lines of 20 the count must be the analysis's own, manuscriptLines + 1,
// when stats is not null.
void CheckPapers(const std::string& bytes, std::size_t block, int chosen, const TextStats* stats) {
  std::vector<Paper> formats(8);
  formats[1].rule = PaperRule::WordProcessor;
  formats[2] = {30, 40, PaperRule::WordProcessor, false};
  formats[3] = {42, 34, PaperRule::WordProcessor, false};
  formats[4] = {1, 1, PaperRule::WordProcessor, false};
  formats[5] = {1, 1, PaperRule::Manuscript, false};
  formats[6] = {100, 100, PaperRule::Manuscript, false};
  formats[7] = {1 + chosen % 100, 1 + chosen / 100 % 100,
                chosen % 2 == 0 ? PaperRule::Manuscript : PaperRule::WordProcessor, false};
  PaperCounter counter(formats);
  // The counter takes the text as the reader forms it.
  const std::string text = ReaderText(bytes);
  for (std::size_t at = 0; at < text.size(); at += block) {
    const std::size_t n = std::min(block, text.size() - at);
    counter.Take(reinterpret_cast<const unsigned char*>(text.data()) + at, n);
  }
  counter.Finish();
  const std::vector<PaperCount> counts = counter.Counts();
  for (std::size_t f = 0; f < formats.size(); ++f) {
    const PaperCount want = ReferencePaperCount(bytes, formats[f]);
    if (counts[f].lines != want.lines || counts[f].pages != want.pages) {
      Fail(PaperName(formats[f]) + ":" + PaperRuleName(formats[f].rule) + ": " +
           std::to_string(counts[f].lines) + " lines, " + std::to_string(counts[f].pages) +
           " pages; the reference gives " + std::to_string(want.lines) + " and " +
           std::to_string(want.pages));
    }
  }
  if (stats != nullptr && counts[0].lines != std::int64_t{stats->manuscriptLines} + 1) {
    Fail("genko counted " + std::to_string(counts[0].lines) + " lines, the analysis " +
         std::to_string(std::int64_t{stats->manuscriptLines} + 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::snprintf(gInputPath, sizeof gInputPath, "%s/veltoma-fuzz-%d.txt", FolderForInputs(),
                static_cast<int>(getpid()));
  std::atexit(RemoveInput);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInput(data, size);
  TextStats got{};
  bool analysed = false;
  const std::size_t block = size == 0 || data[0] == 0 ? kReaderBlockSize : data[0];
  const int chosen = size < 2 ? 0 : data[size - 1] * 256 + data[size - 2];
  // The analysis, the style and the formats on every kernel, each with its own wide steps.
  for (std::size_t k = 0; k < KernelCount(); ++k) {
    UseKernel(KernelAt(k));
    for (const int blockSize : {kReaderBlockSize, kLargestBlockSize}) {
      analysed = AnalyseOnKernel(data, size, blockSize, got);
    }
    CheckPapers(Shape(data, size), block, chosen, nullptr);
    CheckPapers(std::string(reinterpret_cast<const char*>(data), size), block, chosen,
                analysed ? &got : nullptr);
  }
  if (!analysed) return 0;

  if (got.bracketedChars > got.total) Fail("more bracketed characters than characters");
  if (got.bracketedSentences > got.sentences) Fail("more bracketed sentences than sentences");

  static ResultGrid grid;
  InitResultGrid(grid);
  FormatResults(got, grid);
  for (int row = 0; row < kGridRows; ++row) {
    if (std::strlen(RowText(grid, row)) > static_cast<std::size_t>(RowCapacity(row))) {
      Fail("row " + std::to_string(row) + " is longer than its room");
    }
  }
  for (int row : {21, 22, 23, 24, 25, 33, 34}) CheckShare(grid, row);
  return 0;
}
