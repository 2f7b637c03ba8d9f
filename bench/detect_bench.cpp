// veltoma-detect-bench: what detecting the input's encoding costs a Shift_JIS file.
//
// veltoma-cli reads a file with --from=auto unless told otherwise: it looks at
// up to 64 KiB from the first non-ASCII byte before it decides, then reads the
// rest straight into the reader's buffer. This program measures a large prose
// file once, a small one many times over and an ASCII file (Shift_JIS to
// detection, looked over to its end), each three ways in turn, round
// after round with the files in the page cache: AnalyzeFile (the window's
// reading), MeasureFile with --from=sjis and MeasureFile with --from=auto. Each
// keeps its best round, so that a noisy machine slows all three alike. With
// --check the exit status tells whether auto stayed within 5 % of sjis.
#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/text_stats.h"
#include "bench/bench_numbers.h"
#include "bench/prose.h"
#include "cli/measure.h"

namespace {

constexpr double kMaxRatio = 1.05;

void Print(const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }

std::int64_t FileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

// One way of reading the file; false when the analysis failed.
enum class Way { AnalyzeFile, Sjis, Auto };

bool MeasureOnce(Way way, const std::string& path) {
  if (way == Way::AnalyzeFile) {
    TextStats stats{};
    return AnalyzeFile(path.c_str(), stats) == AnalyzeOk;
  }
  CliOptions options;
  options.from = way == Way::Auto ? InputEncoding::Auto : InputEncoding::ShiftJis;
  const FileReport report = MeasureFile(options, path);
  return report.result == AnalyzeOk && report.encoding == InputEncoding::ShiftJis;
}

// The seconds that times runs take, or -1 when one failed.
double Time(Way way, const std::string& path, int times) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) {
    if (!MeasureOnce(way, path)) return -1;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes at least minBytes of English lines in ASCII, which detection reads as Shift_JIS.
bool WriteAsciiFile(const std::string& path, std::int64_t minBytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  static const char kLine[] = "The quick brown fox jumps over the lazy dog, 12 times.\r\n";
  for (std::int64_t written = 0; written < minBytes; written += sizeof kLine - 1) {
    std::fputs(kLine, file);
  }
  return std::fclose(file) == 0;
}

bool ParseCount(const char* text, int& value) {
  const char* end = text + std::strlen(text);
  const auto parsed = std::from_chars(text, end, value);
  return parsed.ec == std::errc() && parsed.ptr == end && value > 0;
}

// Measures one file in the three ways; whether auto stayed within kMaxRatio of sjis.
bool Compare(const std::string& path, int times, int repeat) {
  const Way ways[] = {Way::AnalyzeFile, Way::Sjis, Way::Auto};
  double best[3] = {-1, -1, -1};
  for (int round = -1; round < repeat; ++round) {  // round -1 warms the cache, untimed
    for (int w = 0; w < 3; ++w) {
      const double seconds = Time(ways[w], path, times);
      if (seconds < 0) {
        Print("veltoma-detect-bench: " + path + " could not be measured as Shift_JIS");
        return false;
      }
      if (round >= 0 && (best[w] < 0 || seconds < best[w])) best[w] = seconds;
    }
  }
  const double ratio = best[2] / best[1];
  Print(path + ", " + Int(FileSize(path)) + " bytes, " + Int(times) + " time(s) a round, best of " +
        Int(repeat) + " rounds:");
  Print("  AnalyzeFile (the window's reading)  " + Fixed(best[0] * 1000, 3) + " ms");
  Print("  MeasureFile --from=sjis             " + Fixed(best[1] * 1000, 3) + " ms");
  Print("  MeasureFile --from=auto             " + Fixed(best[2] * 1000, 3) + " ms");
  Print("  auto / sjis " + Fixed(ratio, 3) + " (at most " + Fixed(kMaxRatio, 2) +
        "), sjis / AnalyzeFile " + Fixed(best[1] / best[0], 3));
  return ratio <= kMaxRatio;
}

}  // namespace

int main(int argc, char** argv) {
  int mib = 16;
  int repeat = 9;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    int* count = arg == "--mib" ? &mib : arg == "--repeat" ? &repeat : nullptr;
    if (count != nullptr && i + 1 < argc && ParseCount(argv[i + 1], *count)) {
      ++i;
    } else if (arg == "--check") {
      check = true;
    } else {
      std::fputs(
          "Usage: veltoma-detect-bench [--mib N] [--repeat N] [--check]\n"
          "Times --from=auto against --from=sjis on Shift_JIS prose: one file of N MiB\n"
          "(16 by default), one of 16 KiB analysed 256 times a round, and N MiB of ASCII.\n",
          stderr);
      return 2;
    }
  }
  mkdir(VELTOMA_BENCH_TEMP_DIR, 0755);
  const std::string large = std::string(VELTOMA_BENCH_TEMP_DIR) + "/prose-" + Int(mib) + ".txt";
  const std::string small = std::string(VELTOMA_BENCH_TEMP_DIR) + "/prose-16k.txt";
  const std::int64_t largeBytes = std::int64_t{mib} << 20;
  if ((FileSize(large) < largeBytes && !WriteProseFile(large.c_str(), largeBytes)) ||
      (FileSize(small) < 16384 && !WriteProseFile(small.c_str(), 16384))) {
    std::fputs("veltoma-detect-bench: cannot write the prose files\n", stderr);
    return 1;
  }
  const std::string ascii = std::string(VELTOMA_BENCH_TEMP_DIR) + "/ascii-" + Int(mib) + ".txt";
  if (FileSize(ascii) < largeBytes && !WriteAsciiFile(ascii, largeBytes)) {
    std::fputs("veltoma-detect-bench: cannot write the ASCII file\n", stderr);
    return 1;
  }
  const bool largeMet = Compare(large, 1, repeat);
  const bool smallMet = Compare(small, 256, repeat);
  const bool asciiMet = Compare(ascii, 1, repeat);
  return !check || (largeMet && smallMet && asciiMet) ? 0 : 1;
}
