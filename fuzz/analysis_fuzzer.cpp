// A libFuzzer target: arbitrary bytes as a text file, through the real reader,
// AnalyzeFile and FormatResults, against the naive reference analysis.
//
// The bytes are written to a file on tmpfs (/dev/shm, else $TMPDIR, else
// /tmp), one file per process so that -fork and -jobs workers keep apart.
// Whatever the bytes, the analysis must give the reference's result and
// tallies, and the formatted table must keep to what holds for every text:
// no row longer than its room, every share between 0.00 and 100.00, no more
// bracketed characters or sentences than there are in all. A breach aborts,
// which libFuzzer reports with the input that caused it.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/text_stats.h"
#include "tests/analysis/reference_stats.h"
#include "ui/result_format.h"
#include "ui/result_grid.h"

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
  const AnalyzeResult result = AnalyzeFile(gInputPath, got);
  TextStats want{};
  const AnalyzeResult wantResult =
      ReferenceAnalyze(std::string(reinterpret_cast<const char*>(data), size), want);
  if (result != wantResult) {
    Fail("result " + std::to_string(result) + ", the reference gives " +
         std::to_string(wantResult));
  }
  const std::string difference = StatsDifference(got, want);
  if (!difference.empty()) Fail("tallies differ from the reference (got/want): " + difference);
  if (result != AnalyzeOk) return 0;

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
