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
#include <chrono>
#include <string>

#include "analysis/text_stats.h"
#include "bench/bench_numbers.h"
#include "bench/cost_bench.h"
#include "report/measure_list.h"

namespace {

constexpr double kMaxRatio = 1.05;

// One way of reading the file; false when the analysis failed.
enum class Way { AnalyzeFile, Sjis, Auto };

bool MeasureOnce(Way way, const std::string& path) {
  if (way == Way::AnalyzeFile) {
    TextStats stats{};
    return AnalyzeFile(path.c_str(), stats) == AnalyzeOk;
  }
  MeasureSettings options;
  options.from = way == Way::Auto ? InputEncoding::Auto : InputEncoding::ShiftJis;
  const FileReport report = MeasureReport(options, path);
  return report.input.result == AnalyzeOk && report.input.encoding == InputEncoding::ShiftJis;
}

// The seconds that times runs take, or -1 when one failed.
double Time(Way way, const std::string& path, int times) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) {
    if (!MeasureOnce(way, path)) return -1;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
  CostBenchOptions options;
  CostBenchTexts texts;
  const int status = SetUpCostBench(
      argc, argv, "veltoma-detect-bench",
      "Times --from=auto against --from=sjis on Shift_JIS prose: one file of N MiB\n"
      "(16 by default), one of 16 KiB analysed 256 times a round, and N MiB of ASCII.\n",
      VELTOMA_BENCH_TEMP_DIR, options, texts);
  if (status >= 0) return status;
  const bool largeMet = Compare(texts.large, 1, options.repeat);
  const bool smallMet = Compare(texts.small, 256, options.repeat);
  const bool asciiMet = Compare(texts.ascii, 1, options.repeat);
  return !options.check || (largeMet && smallMet && asciiMet) ? 0 : 1;
}
