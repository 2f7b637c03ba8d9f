// veltoma-analysis-time: the time of AnalyzeFile alone on each file named,
// the median of a number of rounds that take the files in turn. Portable, so
// that the Windows build can be timed under Wine as well as the native one.
//
// --kernel NAME times that kernel of the analysis instead of the build's first.
//
// Usage: veltoma-analysis-time [--rounds N] [--kernel NAME] FILE...
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/kernel.h"
#include "analysis/text_stats.h"
#include "bench/bench_numbers.h"

namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      const char* text = argv[++i];
      const auto parsed = std::from_chars(text, text + std::strlen(text), rounds);
      if (parsed.ec != std::errc() || rounds < 1) rounds = 7;
    } else if (std::strcmp(argv[i], "--kernel") == 0 && i + 1 < argc) {
      const AnalysisKernel* kernel = FindKernel(argv[++i]);
      if (kernel == nullptr) {
        std::fprintf(stderr, "veltoma-analysis-time: this build has no kernel named %s\n", argv[i]);
        return 2;
      }
      UseKernel(*kernel);
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fputs("Usage: veltoma-analysis-time [--rounds N] [--kernel NAME] FILE...\n", stderr);
    return 2;
  }
  std::vector<std::vector<double>> seconds(files.size());
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms the cache and is not kept
    for (std::size_t f = 0; f < files.size(); ++f) {
      TextStats stats{};
      const auto start = std::chrono::steady_clock::now();
      const AnalyzeResult result = AnalyzeFile(files[f].c_str(), stats);
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (result != AnalyzeOk) {
        std::fprintf(stderr, "veltoma-analysis-time: %s: %s\n", files[f].c_str(),
                     AnalyzeResultMessage(result));
        return 1;
      }
      if (round > 0) seconds[f].push_back(elapsed);
    }
  }
  for (std::size_t f = 0; f < files.size(); ++f) {
    std::printf("%s s  %s\n", Fixed(Median(seconds[f]), 4).c_str(), files[f].c_str());
  }
  return 0;
}
