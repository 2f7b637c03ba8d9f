// What the benchmarks of an option's cost share: their options, their three texts, and the
// timing of a run with the option against one without, in alternating order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "report/measure_base.h"

// The options every cost benchmark takes: --mib N, --repeat N, --check.
struct CostBenchOptions {
  int mib = 16;        // the size of the large prose and of the ASCII text, in MiB
  int repeat = 9;      // the timed rounds
  bool check = false;  // whether the exit status tells if the target was met
};

// The three texts a cost benchmark measures, in its temporary folder.
struct CostBenchTexts {
  std::string large;  // mib MiB of Shift_JIS prose, measured once a round
  std::string small;  // 16 KiB of the same prose, measured 256 times a round
  std::string ascii;  // mib MiB of English in ASCII, measured once a round
};

// Reads argv into options and writes those of the texts that are not in dir yet. Returns -1
// when the benchmark can go on; otherwise the exit status, after the usage ("Usage: name
// [--mib N] [--repeat N] [--check]", then what) for an option it does not know, or the failure.
int SetUpCostBench(int argc, char** argv, const char* name, const char* what,
                   const std::string& dir, CostBenchOptions& options, CostBenchTexts& texts);

// The seconds that times measurements of the file at path with settings take, or -1 when one
// failed.
double TimeMeasurements(const MeasureSettings& settings, const std::string& path, int times);

// The size of the file at path, or -1 when it cannot be read.
std::int64_t FileSize(const std::string& path);

// The medians, in seconds, of `repeat` rounds of time(false) and time(true), after one untimed
// round that fills the cache; each round alternates which goes first. time returns a negative
// number when its run failed, and then this returns false.
bool AlternatingMedians(int repeat, const std::function<double(bool with)>& time, double& without,
                        double& with);
