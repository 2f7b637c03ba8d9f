/*
 * Sets up and times the cost benchmarks. SetUpCostBench parses the options first, because the size
 * in MiB goes into the text files' names, and then makes the texts that are missing or too short.
 * A benchmark passes AlternatingMedians a callback, usually around TimeMeasurements, and gets back
 * one median for each side. Failures travel as negative numbers: -1 seconds from a timing, -1
 * bytes from FileSize.
 */
#include "bench/cost_bench.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_numbers.h"
#include "bench/prose.h"
#include "report/measure_list.h"

namespace {

// The whole text must be a positive int: "16" passes, while "16k", "0", an empty text and a number
// too large for int fail.
bool ParseCount(const char* text, int& value) {
  const char* end = text + std::strlen(text);
  const auto parsed = std::from_chars(text, end, value);
  return parsed.ec == std::errc() && parsed.ptr == end && value > 0;
}

// Writes at least minBytes of English lines in ASCII.
bool WriteAsciiFile(const std::string& path, std::int64_t minBytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  static const char kLine[] = "The quick brown fox jumps over the lazy dog, 12 times.\r\n";
  // The - 1 leaves out the terminating NUL, which fputs does not write, so written counts the
  // bytes of whole lines.
  for (std::int64_t written = 0; written < minBytes; written += sizeof kLine - 1) {
    std::fputs(kLine, file);
  }
  return std::fclose(file) == 0;
}

// Needs at least one value. With an even number it takes the upper of the middle two: of 4 sorted
// values, index 2.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool ParseCostBenchOptions(int argc, char** argv, CostBenchOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    int* count = arg == "--mib" ? &options.mib : arg == "--repeat" ? &options.repeat : nullptr;
    // A missing or bad count falls through to the final else, so it is refused like an unknown
    // option.
    if (count != nullptr && i + 1 < argc && ParseCount(argv[i + 1], *count)) {
      ++i;
    } else if (arg == "--check") {
      options.check = true;
    } else {
      return false;
    }
  }
  return true;
}

bool PrepareCostBenchTexts(const std::string& dir, int mib, CostBenchTexts& texts) {
  mkdir(dir.c_str(), 0755);
  texts.large = dir + "/prose-" + Int(mib) + ".txt";
  texts.small = dir + "/prose-16k.txt";
  texts.ascii = dir + "/ascii-" + Int(mib) + ".txt";
  const std::int64_t largeBytes = std::int64_t{mib} << 20;
  // A missing file has size -1 and so gets written; one that is already long enough is reused by
  // later runs.
  return (FileSize(texts.large) >= largeBytes || WriteProseFile(texts.large.c_str(), largeBytes)) &&
         (FileSize(texts.small) >= 16384 || WriteProseFile(texts.small.c_str(), 16384)) &&
         (FileSize(texts.ascii) >= largeBytes || WriteAsciiFile(texts.ascii, largeBytes));
}

}  // namespace

int SetUpCostBench(int argc, char** argv, const char* name, const char* what,
                   const std::string& dir, CostBenchOptions& options, CostBenchTexts& texts) {
  if (!ParseCostBenchOptions(argc, argv, options)) {
    std::fprintf(stderr, "Usage: %s [--mib N] [--repeat N] [--check]\n%s", name, what);
    return 2;
  }
  if (!PrepareCostBenchTexts(dir, options.mib, texts)) {
    std::fprintf(stderr, "%s: cannot write the texts\n", name);
    return 1;
  }
  return -1;
}

std::int64_t FileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

bool AlternatingMedians(int repeat, const std::function<double(bool with)>& time, double& without,
                        double& with) {
  std::vector<double> plain;
  std::vector<double> option;
  for (int round = -1; round < repeat; ++round) {  // round -1 warms the cache, untimed
    // Alternating which goes first, so that neither always follows the other.
    const bool withFirst = round % 2 != 0;
    // Round 0 runs without the option first, round 1 with it; a and b are sorted back to their
    // sides below.
    const double a = time(withFirst);
    const double b = time(!withFirst);
    if (a < 0 || b < 0) return false;
    if (round < 0) continue;
    plain.push_back(withFirst ? b : a);
    option.push_back(withFirst ? a : b);
  }
  without = Median(plain);
  with = Median(option);
  return true;
}

double TimeMeasurements(const MeasureSettings& settings, const std::string& path, int times) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) {
    const FileReport report = MeasureReport(settings, path);
    if (report.input.result != AnalyzeOk) return -1;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
