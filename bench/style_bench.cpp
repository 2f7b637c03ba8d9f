// veltoma-style-bench: what --style costs veltoma-cli's measuring of a Shift_JIS file.
//
// The style is followed from the blocks the analysis reads, in the same read. This program
// measures three texts (16 MiB of prose, a 16 KiB piece of it 256 times over, 16 MiB of
// English in ASCII), each with MeasureFile without --style and with it, round after round in
// turn with the files in the page cache, and takes the median of the rounds for each. With
// --check the exit status tells whether --style stayed within twice the time without.
#include <string>

#include "bench/bench_numbers.h"
#include "bench/cost_bench.h"
#include "report/measure_list.h"

namespace {

constexpr double kMaxRatio = 2.0;

// Times --style against none on one file; whether it stayed within kMaxRatio.
bool Compare(const std::string& path, int times, int repeat) {
  MeasureSettings without;
  without.allPlaces = false;  // the first places of a list, as the table keeps them
  without.from = InputEncoding::ShiftJis;
  MeasureSettings with = without;
  with.style = true;
  double plain = 0;
  double style = 0;
  if (!AlternatingMedians(
          repeat,
          [&](bool styled) { return TimeMeasurements(styled ? with : without, path, times); },
          plain, style)) {
    Print("veltoma-style-bench: " + path + " could not be measured");
    return false;
  }
  const double ratio = style / plain;
  Print(path + ", " + Int(FileSize(path)) + " bytes, " + Int(times) +
        " time(s) a round, median of " + Int(repeat) + " rounds:");
  Print("  without --style  " + Fixed(plain * 1000, 3) + " ms");
  Print("  --style          " + Fixed(style * 1000, 3) + " ms");
  Print("  --style / none " + Fixed(ratio, 3) + " (at most " + Fixed(kMaxRatio, 2) + ")");
  return ratio <= kMaxRatio;
}

}  // namespace

int main(int argc, char** argv) {
  CostBenchOptions options;
  CostBenchTexts texts;
  const int status =
      SetUpCostBench(argc, argv, "veltoma-style-bench",
                     "Times MeasureFile with --style against without: Shift_JIS prose of\n"
                     "N MiB (16 by default), 16 KiB of it 256 times a round, and N MiB of ASCII.\n",
                     VELTOMA_BENCH_TEMP_DIR, options, texts);
  if (status >= 0) return status;
  bool met = Compare(texts.large, 1, options.repeat);
  met = Compare(texts.small, 256, options.repeat) && met;
  met = Compare(texts.ascii, 1, options.repeat) && met;
  return !options.check || met ? 0 : 1;
}
