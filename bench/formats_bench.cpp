// veltoma-formats-bench: what --format costs veltoma-cli's measuring of a Shift_JIS file.
//
// The formats are counted from the text as the analysis's reader forms it, in the same read. This
// program measures three texts (16 MiB of prose, a 16 KiB piece of it 256 times over, 16 MiB of
// English in ASCII), each with MeasureFile without --format and with three formats (genko,
// 30x40 and 42x34; then 30x40, 42x34 and 40x40:genko, none of which the analysis counts
// itself), round after round in turn with the files in the page cache, and takes the median of
// the rounds for each. With --check the exit status tells whether three formats
// stayed within 1.5 times the time without.
#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_numbers.h"
#include "bench/cost_bench.h"
#include "report/measure_list.h"

namespace {

constexpr double kMaxRatio = 1.5;

// Times three formats against none on one file; whether they stayed within kMaxRatio.
bool Compare(const std::string& path, int times, int repeat,
             const std::vector<const char*>& formatTexts) {
  MeasureSettings without;
  without.allPlaces = false;  // the first places of a list, as the table keeps them
  without.from = InputEncoding::ShiftJis;
  MeasureSettings with = without;
  std::string named;
  for (const char* formatText : formatTexts) {
    with.formats.emplace_back();
    ParsePaper(formatText, with.formats.back());
    named += (named.empty() ? "" : ",") + std::string(formatText);
  }
  double plain = 0;
  double formats = 0;
  if (!AlternatingMedians(
          repeat, [&](bool three) { return TimeMeasurements(three ? with : without, path, times); },
          plain, formats)) {
    Print("veltoma-formats-bench: " + path + " could not be measured");
    return false;
  }
  const double ratio = formats / plain;
  Print(path + ", " + Int(FileSize(path)) + " bytes, " + Int(times) +
        " time(s) a round, median of " + Int(repeat) + " rounds:");
  Print("  without --format                      " + Fixed(plain * 1000, 3) + " ms");
  Print("  --format=" + named + std::string(29 - std::min<size_t>(29, named.size()), ' ') +
        Fixed(formats * 1000, 3) + " ms");
  Print("  three formats / none " + Fixed(ratio, 3) + " (at most " + Fixed(kMaxRatio, 2) + ")");
  return ratio <= kMaxRatio;
}

}  // namespace

int main(int argc, char** argv) {
  CostBenchOptions options;
  CostBenchTexts texts;
  const int status = SetUpCostBench(
      argc, argv, "veltoma-formats-bench",
      "Times MeasureFile with three --format formats against none: Shift_JIS prose of\n"
      "N MiB (16 by default), 16 KiB of it 256 times a round, and N MiB of ASCII.\n",
      VELTOMA_BENCH_TEMP_DIR, options, texts);
  if (status >= 0) return status;
  // The window's sheets and two contests' pages; then three formats that all need counting.
  bool met = true;
  for (const std::vector<const char*>& formatTexts :
       {std::vector<const char*>{"genko", "30x40", "42x34"}, {"30x40", "42x34", "40x40:genko"}}) {
    met = Compare(texts.large, 1, options.repeat, formatTexts) && met;
    met = Compare(texts.small, 256, options.repeat, formatTexts) && met;
    met = Compare(texts.ascii, 1, options.repeat, formatTexts) && met;
  }
  return !options.check || met ? 0 : 1;
}
