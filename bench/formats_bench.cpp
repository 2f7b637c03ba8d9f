// veltoma-formats-bench: what --format costs veltoma-cli's measuring of a Shift_JIS file.
//
// The formats are counted from the blocks the analysis reads, in the same read. This program
// measures three texts (16 MiB of prose, a 16 KiB piece of it 256 times over, 16 MiB of
// English in ASCII), each with MeasureFile without --format and with three formats (genko,
// 30x40 and 42x34; then 30x40, 42x34 and 40x40:genko, none of which the analysis counts
// itself), round after round in turn with the files in the page cache, and takes the median of
// the rounds for each. With --check the exit status tells whether three formats
// stayed within 1.5 times the time without.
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

constexpr double kMaxRatio = 1.5;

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
    if (report.result != AnalyzeOk || report.formats.size() != options.formats.size()) return -1;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Times three formats against none on one file; whether they stayed within kMaxRatio.
bool Compare(const std::string& path, int times, int repeat,
             const std::vector<const char*>& specs) {
  CliOptions without;
  without.from = InputEncoding::ShiftJis;
  CliOptions with = without;
  std::string named;
  for (const char* spec : specs) {
    with.formats.emplace_back();
    ParseFormat(spec, with.formats.back());
    named += (named.empty() ? "" : ",") + std::string(spec);
  }
  std::vector<double> plain;
  std::vector<double> formats;
  for (int round = -1; round < repeat; ++round) {  // round -1 warms the cache, untimed
    // Alternating which goes first, so that neither always follows the other.
    const bool formatsFirst = round % 2 != 0;
    const double a = Time(formatsFirst ? with : without, path, times);
    const double b = Time(formatsFirst ? without : with, path, times);
    if (a < 0 || b < 0) {
      Print("veltoma-formats-bench: " + path + " could not be measured");
      return false;
    }
    if (round < 0) continue;
    plain.push_back(formatsFirst ? b : a);
    formats.push_back(formatsFirst ? a : b);
  }
  const double ratio = Median(formats) / Median(plain);
  Print(path + ", " + Int(FileSize(path)) + " bytes, " + Int(times) +
        " time(s) a round, median of " + Int(repeat) + " rounds:");
  Print("  without --format                      " + Fixed(Median(plain) * 1000, 3) + " ms");
  Print("  --format=" + named + std::string(29 - std::min<size_t>(29, named.size()), ' ') +
        Fixed(Median(formats) * 1000, 3) + " ms");
  Print("  three formats / none " + Fixed(ratio, 3) + " (at most " + Fixed(kMaxRatio, 2) + ")");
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
          "Usage: veltoma-formats-bench [--mib N] [--repeat N] [--check]\n"
          "Times MeasureFile with three --format formats against none: Shift_JIS prose of\n"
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
    std::fputs("veltoma-formats-bench: cannot write the texts\n", stderr);
    return 1;
  }
  // The window's sheets and two contests' pages; then three formats that all need counting.
  bool met = true;
  for (const std::vector<const char*>& specs :
       {std::vector<const char*>{"genko", "30x40", "42x34"}, {"30x40", "42x34", "40x40:genko"}}) {
    met = Compare(large, 1, repeat, specs) && met;
    met = Compare(small, 256, repeat, specs) && met;
    met = Compare(ascii, 1, repeat, specs) && met;
  }
  return !check || met ? 0 : 1;
}
