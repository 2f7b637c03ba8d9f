// veltoma-checks-bench: what --check costs veltoma-cli's measuring of a Shift_JIS file.
//
// The checks are followed from the blocks the analysis reads, in the same read. This program
// measures each file named (the literature and technical texts of bench/write-texts, 64 MiB each)
// with MeasureFile without --check and with every rule, round after round in turn, which goes
// first alternating, with the files in the page cache, and takes the median of the rounds for
// each. With --target the exit status tells whether --check stayed within 1.5 times the time
// without on every file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_numbers.h"
#include "bench/cost_bench.h"
#include "report/measure_list.h"

namespace {

constexpr double kMaxRatio = 1.5;

// Times --check against none on one file; whether it stayed within kMaxRatio.
bool Compare(const std::string& path, int repeat) {
  MeasureSettings without;
  without.allPlaces = false;  // the first places of a list, as the table keeps them
  without.from = InputEncoding::ShiftJis;
  MeasureSettings with = without;
  with.checks = kAllCheckRules;
  double plain = 0;
  double checked = 0;
  if (!AlternatingMedians(
          repeat, [&](bool on) { return TimeMeasurements(on ? with : without, path, 1); }, plain,
          checked)) {
    Print("veltoma-checks-bench: " + path + " could not be measured");
    return false;
  }
  const double ratio = checked / plain;
  Print(path + ", " + Int(FileSize(path)) + " bytes, median of " + Int(repeat) + " rounds:");
  Print("  without --check  " + Fixed(plain * 1000, 3) + " ms");
  Print("  --check          " + Fixed(checked * 1000, 3) + " ms");
  Print("  --check / none " + Fixed(ratio, 3) + " (at most " + Fixed(kMaxRatio, 2) + ")");
  return ratio <= kMaxRatio;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 9;
  bool target = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--target") == 0) {
      target = true;
    } else {
      paths.emplace_back(argv[i]);
    }
  }
  if (paths.empty() || repeat < 1) {
    std::fputs("Usage: veltoma-checks-bench [--repeat N] [--target] FILE...\n", stderr);
    return 2;
  }
  bool met = true;
  for (const std::string& path : paths) met = Compare(path, repeat) && met;
  return !target || met ? 0 : 1;
}
