// veltoma-style-bench: what --style costs veltoma-cli's measuring of a Shift_JIS file.
//
// The style is followed from the blocks the analysis reads, in the same read. This program
// measures three texts (16 MiB of prose, a 16 KiB piece of it 256 times over, 16 MiB of
// English in ASCII), each with MeasureFile without --style and with it, round after round in
// turn with the files in the page cache, and takes the median of the rounds for each. With
// --check the exit status tells whether --style stayed within twice the time without.
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_numbers.h"
#include "bench/prose.h"
#include "cli/measure.h"

namespace {

constexpr double kMaxRatio = 2.0;

void Print(const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }

std::int64_t FileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

bool WriteAsciiFile(const std::string& path, std::int64_t minBytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  static const char kLine[] = "The quick brown fox jumps over the lazy dog, 12 times.\r\n";
  for (std::int64_t written = 0; written < minBytes; written += sizeof kLine - 1) {
    std::fputs(kLine, file);
  }
  return std::fclose(file) == 0;
}

// The seconds that times measurements take with options, or -1 when one failed.
double Time(const CliOptions& options, const std::string& path, int times) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) {
    const FileReport report = MeasureFile(options, path);
    if (report.result != AnalyzeOk || report.style.has_value() != options.style) return -1;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Times --style against none on one file; whether it stayed within kMaxRatio.
bool Compare(const std::string& path, int times, int repeat) {
  CliOptions without;
  without.from = InputEncoding::ShiftJis;
  CliOptions with = without;
  with.style = true;
  std::vector<double> plain;
  std::vector<double> style;
  for (int round = -1; round < repeat; ++round) {  // round -1 warms the cache, untimed
    // Alternating which goes first, so that neither always follows the other.
    const bool styleFirst = round % 2 != 0;
    const double a = Time(styleFirst ? with : without, path, times);
    const double b = Time(styleFirst ? without : with, path, times);
    if (a < 0 || b < 0) {
      Print("veltoma-style-bench: " + path + " could not be measured");
      return false;
    }
    if (round < 0) continue;
    plain.push_back(styleFirst ? b : a);
    style.push_back(styleFirst ? a : b);
  }
  const double ratio = Median(style) / Median(plain);
  Print(path + ", " + Int(FileSize(path)) + " bytes, " + Int(times) +
        " time(s) a round, median of " + Int(repeat) + " rounds:");
  Print("  without --style  " + Fixed(Median(plain) * 1000, 3) + " ms");
  Print("  --style          " + Fixed(Median(style) * 1000, 3) + " ms");
  Print("  --style / none " + Fixed(ratio, 3) + " (at most " + Fixed(kMaxRatio, 2) + ")");
  return ratio <= kMaxRatio;
}

bool ParseCount(const char* text, int& value) {
  const char* end = text + std::strlen(text);
  const auto parsed = std::from_chars(text, end, value);
  return parsed.ec == std::errc() && parsed.ptr == end && value > 0;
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
          "Usage: veltoma-style-bench [--mib N] [--repeat N] [--check]\n"
          "Times MeasureFile with --style against without: Shift_JIS prose of\n"
          "N MiB (16 by default), 16 KiB of it 256 times a round, and N MiB of ASCII.\n",
          stderr);
      return 2;
    }
  }
  mkdir(VELTOMA_BENCH_TEMP_DIR, 0755);
  const std::string dir = VELTOMA_BENCH_TEMP_DIR;
  const std::string large = dir + "/prose-" + Int(mib) + ".txt";
  const std::string small = dir + "/prose-16k.txt";
  const std::string ascii = dir + "/ascii-" + Int(mib) + ".txt";
  const std::int64_t largeBytes = std::int64_t{mib} << 20;
  if ((FileSize(large) < largeBytes && !WriteProseFile(large.c_str(), largeBytes)) ||
      (FileSize(small) < 16384 && !WriteProseFile(small.c_str(), 16384)) ||
      (FileSize(ascii) < largeBytes && !WriteAsciiFile(ascii, largeBytes))) {
    std::fputs("veltoma-style-bench: cannot write the texts\n", stderr);
    return 1;
  }
  bool met = Compare(large, 1, repeat);
  met = Compare(small, 256, repeat) && met;
  met = Compare(ascii, 1, repeat) && met;
  return !check || met ? 0 : 1;
}
