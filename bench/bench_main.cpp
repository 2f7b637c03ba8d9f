// veltoma-bench: the speed of the whole `veltoma-cli --json FILE` process on
// 64 MiB texts of three kinds, against three references over the same file,
// in the same session:
//
//   dd if=FILE of=/dev/null bs=512   the reads in 512-byte blocks, which the window makes
//   wc -l FILE                       one pass over the bytes, as fast as a pass can be
//   iconv -f CP932 -t UTF-8 FILE     a decode of the same Shift_JIS text
//
// and, with --before CLI, a second build of veltoma-cli (the one before a change) in the same
// rounds. Each round also runs every kernel of the analysis over the text held in memory, with
// the command line's blocks (kCliBlockSize) and the window's 512-byte ones, so that each kernel's
// throughput stands beside that of the wc -l process, and beside a count of the same text's line
// breaks with memchr in memory, the pace of one pass that looks for one byte.
//
// The texts are literature (the real texts beside the checkout, else the
// generated prose), technical Japanese (the manual pages of manpages-ja) and
// English (the licence texts of the system), each repeated to 64 MiB with
// CR LF line ends by bench/write-texts; a kind whose sources are missing is
// skipped, saying why. The four commands run in turn, round after round, with
// the file in the page cache, and each keeps the median of its rounds, so that
// a noisy machine slows them alike. The report gives the medians and the
// ratios of the targets:
//
//   veltoma-cli at most 4 times one wc -l pass, for every kind;
//   veltoma-cli at most 0.3 times iconv, for literature and technical text.
//
// With --check the exit status tells whether every target was met.
// veltoma-bench --write PATH [--mib N] only writes the generated prose.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/kernel.h"
#include "analysis/text_reader.h"
#include "analysis/text_stats.h"
#include "bench/bench_numbers.h"
#include "bench/cost_bench.h"
#include "bench/prose.h"
#include "report/measure_list.h"

namespace {

constexpr double kMaxToWc = 4.0;
constexpr double kMaxToIconv = 0.3;

// text, padded with blanks to width columns (ASCII only).
std::string Pad(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The seconds that the command takes, its output and errors to /dev/null; -1 when it fails.
double TimeCommand(const std::vector<std::string>& command) {
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// A text held in memory, handed to a reader in blocks of the size it asks for.
struct MemoryText {
  const std::string* bytes;
  std::size_t next;

  static int Read(void* source, unsigned char* buffer, int size) {
    auto& t = *static_cast<MemoryText*>(source);
    const std::size_t count = std::min(t.bytes->size() - t.next, static_cast<std::size_t>(size));
    std::copy_n(t.bytes->data() + t.next, count, buffer);
    t.next += count;
    return static_cast<int>(count);
  }
};

// The seconds of one analysis of text in memory on the current kernel, with a reader of blocks
// of blockSize bytes; -1 when it fails. total receives the characters counted.
double TimeAnalysis(const std::string& text, int blockSize, std::int64_t& total) {
  const auto start = std::chrono::steady_clock::now();
  TextReader reader(blockSize);
  MemoryText source{&text, 0};
  reader.OpenSource(MemoryText::Read, &source);
  TextStats stats{};
  const AnalyzeResult result = AnalyzeText(reader, stats);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  total = stats.total;
  return result == AnalyzeOk ? seconds : -1;
}

// The seconds of counting the line breaks of text in memory with memchr; lines receives the count.
double TimeMemchr(const std::string& text, std::int64_t& lines) {
  const auto start = std::chrono::steady_clock::now();
  lines = 0;
  const char* next = text.data();
  const char* const end = next + text.size();
  while (next < end) {
    const void* found = std::memchr(next, '\n', static_cast<std::size_t>(end - next));
    if (found == nullptr) break;
    ++lines;
    next = static_cast<const char*>(found) + 1;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The whole file at path, or "" when it cannot be read.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs the command with its output shown; whether it succeeded.
bool Run(const std::vector<std::string>& command) {
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The first line of the file, or "" when there is none.
std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

struct Kind {
  const char* name;  // the file's name in the folder, without .txt
  bool iconvTarget;  // whether the target against iconv holds for it
};

const Kind kKinds[] = {{"literature", true}, {"technical", true}, {"english", false}};

// One command of the comparison.
struct Timed {
  std::string label;
  std::vector<std::string> command;
  std::vector<double> seconds;
};

// One kernel over the text in memory, with blocks of one size.
struct KernelTimed {
  const AnalysisKernel* kernel;
  int blockSize;
  std::vector<double> seconds;
};

int Usage() {
  std::fputs(
      "Usage: veltoma-bench [--texts FOLDER] [--rounds N] [--cli VELTOMA-CLI]\n"
      "                     [--before VELTOMA-CLI] [--check]\n"
      "       veltoma-bench --write PATH [--mib N]\n"
      "Times the whole veltoma-cli --json process on 64 MiB of literature, technical and\n"
      "English text, written to FOLDER when they are not there, against dd bs=512, wc -l\n"
      "and iconv -f CP932 -t UTF-8 over the same files, and against the build --before names;\n"
      "and each kernel of the analysis over the text in memory. --write only writes prose.\n",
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
  std::string folder = std::string(VELTOMA_BENCH_TEMP_DIR) + "/texts";
  std::string cli = VELTOMA_CLI;
  std::string before;
  std::string writePath;
  bool check = false;
  int mib = 64;
  int rounds = 11;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--texts" && hasValue) {
      folder = argv[++i];
    } else if (arg == "--write" && hasValue) {
      writePath = argv[++i];
    } else if (arg == "--cli" && hasValue) {
      cli = argv[++i];
    } else if (arg == "--before" && hasValue) {
      before = argv[++i];
    } else if (arg == "--mib" && hasValue) {
      if (!ParseCount(argv[++i], mib)) return Usage();
    } else if (arg == "--rounds" && hasValue) {
      if (!ParseCount(argv[++i], rounds)) return Usage();
    } else if (arg == "--check") {
      check = true;
    } else {
      return Usage();
    }
  }
  if (!writePath.empty()) {
    if (WriteProseFile(writePath.c_str(), std::int64_t{mib} << 20)) return 0;
    std::fputs(("veltoma-bench: cannot write " + writePath + "\n").c_str(), stderr);
    return 1;
  }

  // The texts, written once and kept; the script tells what it writes or skips, and runs this
  // program for the generated prose.
  std::string self = argv[0];
  char exe[4096];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof exe) {
    self.assign(exe, static_cast<std::size_t>(length));
  }
  if (!Run({VELTOMA_BENCH_WRITE_TEXTS, folder, VELTOMA_CORPUS_DIR, self, std::to_string(mib)})) {
    std::fputs("veltoma-bench: bench/write-texts failed\n", stderr);
    return 1;
  }

  Print("veltoma-bench: whole processes, the median of " + std::to_string(rounds) +
        " rounds that take the commands and the kernels in turn, warm cache");
  bool allMet = true;
  int measured = 0;
  for (const Kind& kind : kKinds) {
    const std::string path = folder + "/" + kind.name + ".txt";
    const std::int64_t size = FileSize(path);
    if (size < 0) {
      Print(std::string("  ") + kind.name + ": skipped, " +
            FirstLine(folder + "/" + kind.name + ".skipped"));
      continue;
    }
    std::vector<Timed> timed = {
        {"dd bs=512", {"dd", "if=" + path, "of=/dev/null", "bs=512"}, {}},
        {"wc -l", {"wc", "-l", path}, {}},
        {"iconv -f CP932 -t UTF-8", {"iconv", "-f", "CP932", "-t", "UTF-8", path}, {}},
        {"veltoma-cli --json", {cli, "--json", path}, {}},
    };
    if (!before.empty())
      timed.push_back({"before: veltoma-cli --json", {before, "--json", path}, {}});
    std::vector<KernelTimed> kernels;
    for (std::size_t k = 0; k < KernelCount(); ++k) {
      for (const int blockSize : {kCliBlockSize, kReaderBlockSize}) {
        kernels.push_back({&KernelAt(k), blockSize, {}});
      }
    }
    const std::string text = ReadWhole(path);
    // One round untimed, so that the file is in the page cache and every program is loaded.
    for (Timed& t : timed) {
      if (TimeCommand(t.command) < 0) {
        std::fputs(("veltoma-bench: " + t.command[0] + " failed on " + path + "\n").c_str(),
                   stderr);
        return 1;
      }
    }
    std::vector<double> memchrSeconds;
    std::int64_t memchrLines = 0;
    for (int round = 0; round < rounds; ++round) {
      for (Timed& t : timed) t.seconds.push_back(TimeCommand(t.command));
      memchrSeconds.push_back(TimeMemchr(text, memchrLines));
      for (KernelTimed& k : kernels) {
        UseKernel(*k.kernel);
        std::int64_t total = 0;
        k.seconds.push_back(TimeAnalysis(text, k.blockSize, total));
      }
    }
    UseKernel(KernelAt(0));
    std::vector<double> median;
    for (const Timed& t : timed) {
      if (*std::min_element(t.seconds.begin(), t.seconds.end()) < 0) {
        std::fputs(("veltoma-bench: " + t.command[0] + " failed on " + path + "\n").c_str(),
                   stderr);
        return 1;
      }
      median.push_back(Median(t.seconds));
    }
    const double wc = median[1];
    const double iconv = median[2];
    const double veltoma = median[3];
    const double toWc = veltoma / wc;
    const double toIconv = veltoma / iconv;
    const bool wcMet = toWc <= kMaxToWc;
    const bool iconvMet = !kind.iconvTarget || toIconv <= kMaxToIconv;
    allMet = allMet && wcMet && iconvMet;
    ++measured;

    // Megabytes (10^6 bytes) a second over the file's bytes.
    const double megabytes = static_cast<double>(size) / 1e6;
    Print(std::string("  ") + kind.name + ", " + std::to_string(size) + " bytes (" +
          Fixed(static_cast<double>(size) / (1 << 20), 1) + " MiB):");
    for (std::size_t i = 0; i < timed.size(); ++i) {
      Print("    " + Pad(timed[i].label, 40) + Fixed(median[i], 3) + " s  " +
            Pad(Fixed(megabytes / median[i], 0), 5) + " MB/s");
    }
    Print("    veltoma-cli / wc -l                     " + Fixed(toWc, 2) + "  (target at most " +
          Fixed(kMaxToWc, 1) + (wcMet ? ", met)" : ", MISSED)"));
    Print("    veltoma-cli / iconv                     " + Fixed(toIconv, 2) +
          (kind.iconvTarget
               ? "  (target at most " + Fixed(kMaxToIconv, 1) + (iconvMet ? ", met)" : ", MISSED)")
               : "  (no target)"));
    if (!before.empty()) {
      Print("    before / wc -l                          " + Fixed(median[4] / wc, 2) +
            ", / iconv " + Fixed(median[4] / iconv, 2));
    }
    const double memchrMedian = Median(memchrSeconds);
    Print("    " + Pad("in memory: memchr line breaks", 40) + Fixed(memchrMedian, 3) + " s  " +
          Pad(Fixed(megabytes / memchrMedian, 0), 5) + " MB/s  (" + Int(memchrLines) +
          " line breaks)");
    for (const KernelTimed& k : kernels) {
      if (*std::min_element(k.seconds.begin(), k.seconds.end()) < 0) {
        std::fputs(("veltoma-bench: the analysis failed on " + path + "\n").c_str(), stderr);
        return 1;
      }
      const double seconds = Median(k.seconds);
      Print("    " +
            Pad(std::string("in memory: ") + k.kernel->name + ", blocks of " +
                    Int(k.blockSize / 1024 > 0 ? k.blockSize / 1024 : k.blockSize) +
                    (k.blockSize >= 1024 ? " KiB" : " B"),
                40) +
            Fixed(seconds, 3) + " s  " + Pad(Fixed(megabytes / seconds, 0), 5) + " MB/s  (" +
            Fixed(seconds / wc, 2) + " x wc -l, " + Fixed(memchrMedian / seconds, 2) +
            " of memchr's rate)");
    }
  }
  std::fflush(stdout);
  if (measured == 0) {
    std::fputs("veltoma-bench: no text could be written\n", stderr);
    return 1;
  }
  return check && !allMet ? 1 : 0;
}
