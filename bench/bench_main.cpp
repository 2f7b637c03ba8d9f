// veltoma-bench: the speed of AnalyzeFile on a large prose text, against two
// references over the same file in the same run.
//
// The floor is the same file read with plain 512-byte read() calls and
// nothing else; the decode is `iconv -f CP932 -t UTF-8 FILE >/dev/null`. The
// three are timed in turn, round after round with the file in the page cache,
// and each keeps its best round, so that a noisy machine slows all three alike
// and the ratios stay meaningful. With --check the exit status tells whether
// AnalyzeFile met its targets: no slower than iconv, at most 3 times the floor.
//
// veltoma-bench --write PATH [--mib N] only writes the prose file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/text_stats.h"
#include "bench/prose.h"

namespace {

constexpr double kMaxRatioToReads = 3.0;
constexpr double kMaxRatioToIconv = 1.0;

// "%.*f" through to_chars, in "C" style whatever the locale.
std::string Fixed(double value, int decimals) {
  char text[64];
  const char* end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  return std::string(text, static_cast<std::size_t>(end - text));
}

std::string Int(std::int64_t value) {
  char text[24];
  const char* end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, static_cast<std::size_t>(end - text));
}

// text, padded with blanks to width columns (ASCII only).
std::string Pad(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

void Print(const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The floor: the file read in 512-byte blocks, the bytes not looked at. -1 when it cannot be read.
double TimeReads(const char* path) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  unsigned char buffer[512];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
  }
  close(fd);
  return got < 0 ? -1 : SecondsSince(start);
}

// The analysis itself; -1 when it does not succeed.
double TimeAnalysis(const char* path, TextStats& stats) {
  const auto start = std::chrono::steady_clock::now();
  const AnalyzeResult result = AnalyzeFile(path, stats);
  return result == AnalyzeOk ? SecondsSince(start) : -1;
}

// The decode: iconv run on the file, its output to /dev/null; -1 when it does not succeed.
double TimeIconv(const char* path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = "iconv";
  char from[] = "-f";
  char fromCode[] = "CP932";
  char to[] = "-t";
  char toCode[] = "UTF-8";
  std::string file = path;
  char* argv[] = {program, from, fromCode, to, toCode, file.data(), nullptr};

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const double seconds = SecondsSince(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double Smaller(double best, double now) { return best < 0 || now < best ? now : best; }

std::int64_t FileSize(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

std::string Share(std::int32_t count, std::int32_t total) {
  return total > 0 ? Fixed(100.0 * count / total, 1) + "%" : "-";
}

int Usage() {
  std::fputs(
      "Usage: veltoma-bench [--file PATH] [--mib N] [--repeat N] [--check]\n"
      "       veltoma-bench --write PATH [--mib N]\n"
      "Times AnalyzeFile on a prose file of N MiB (64 by default), written to PATH\n"
      "when it is not there, against 512-byte reads and iconv over the same file.\n",
      stderr);
  return 2;
}

bool ParseCount(const char* text, int& value) {
  const char* end = text + std::strlen(text);
  const auto parsed = std::from_chars(text, end, value);
  return parsed.ec == std::errc() && parsed.ptr == end && value > 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = std::string(VELTOMA_BENCH_TEMP_DIR) + "/prose-64.txt";
  bool pathGiven = false;
  bool writeOnly = false;
  bool check = false;
  int mib = 64;
  int repeat = 7;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if ((arg == "--file" || arg == "--write") && hasValue) {
      path = argv[++i];
      pathGiven = true;
      writeOnly = arg == "--write";
    } else if (arg == "--mib" && hasValue) {
      if (!ParseCount(argv[++i], mib)) return Usage();
    } else if (arg == "--repeat" && hasValue) {
      if (!ParseCount(argv[++i], repeat)) return Usage();
    } else if (arg == "--check") {
      check = true;
    } else {
      return Usage();
    }
  }
  const std::int64_t minBytes = std::int64_t{mib} << 20;

  if (writeOnly || FileSize(path.c_str()) < minBytes) {
    if (!pathGiven) mkdir(VELTOMA_BENCH_TEMP_DIR, 0755);
    if (!WriteProseFile(path.c_str(), minBytes)) {
      std::fputs(("veltoma-bench: cannot write " + path + "\n").c_str(), stderr);
      return 1;
    }
    if (writeOnly) return 0;
  }
  const std::int64_t size = FileSize(path.c_str());

  // One round untimed, so that the file is in the page cache and iconv's tables are loaded.
  TextStats stats{};
  if (TimeReads(path.c_str()) < 0 || TimeAnalysis(path.c_str(), stats) < 0 ||
      TimeIconv(path.c_str()) < 0) {
    std::fputs(
        ("veltoma-bench: " + path + " could not be read, analysed and decoded (is iconv there?)\n")
            .c_str(),
        stderr);
    return 1;
  }
  double reads = -1;
  double analysis = -1;
  double iconv = -1;
  for (int round = 0; round < repeat; ++round) {
    reads = Smaller(reads, TimeReads(path.c_str()));
    analysis = Smaller(analysis, TimeAnalysis(path.c_str(), stats));
    iconv = Smaller(iconv, TimeIconv(path.c_str()));
  }
  const double toReads = analysis / reads;
  const double toIconv = analysis / iconv;

  Print("veltoma-bench: " + path + ", " + Int(size) + " bytes (" +
        Fixed(static_cast<double>(size) / (1 << 20), 1) + " MiB)");
  Print("  characters " + Int(stats.total) + ": hiragana " + Share(stats.hiragana, stats.total) +
        ", katakana " + Share(stats.katakana, stats.total) + ", kanji " +
        Share(stats.kanji, stats.total) + ", Latin " + Share(stats.latin, stats.total) +
        ", digits " + Share(stats.digits, stats.total) + "; " + Int(stats.sentences) +
        " sentences, " + Int(stats.lineBreaks) + " line breaks");
  Print("  best of " + Int(repeat) + " rounds, warm cache:");
  Print("    " + Pad("512-byte reads (the floor)", 37) + Fixed(reads, 3) + " s");
  Print("    " + Pad("AnalyzeFile", 37) + Fixed(analysis, 3) + " s");
  Print("    " + Pad("iconv -f CP932 -t UTF-8 (a decode)", 37) + Fixed(iconv, 3) + " s");
  const bool readsMet = toReads <= kMaxRatioToReads;
  const bool iconvMet = toIconv <= kMaxRatioToIconv;
  Print("  AnalyzeFile / reads  " + Fixed(toReads, 2) + "  (target at most " +
        Fixed(kMaxRatioToReads, 2) + (readsMet ? ", met)" : ", MISSED)"));
  Print("  AnalyzeFile / iconv  " + Fixed(toIconv, 2) + "  (target at most " +
        Fixed(kMaxRatioToIconv, 2) + (iconvMet ? ", met)" : ", MISSED)"));
  std::fflush(stdout);
  return check && !(readsMet && iconvMet) ? 1 : 0;
}
