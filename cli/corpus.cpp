#include "cli/corpus.h"

#include <dirent.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "cli/progress.h"
#include "cli/style.h"

namespace {

// Whether a file name ends in .txt, in any case.
bool IsTextFileName(const char* name) {
  const size_t length = std::char_traits<char>::length(name);
  if (length < 4) return false;
  const char* end = name + length - 4;
  return end[0] == '.' && (end[1] | 0x20) == 't' && (end[2] | 0x20) == 'x' &&
         (end[3] | 0x20) == 't';
}

// Adds the .txt files below folder to files, and the folders that cannot be read with their reason.
void CollectTextFiles(const std::string& folder, std::vector<CorpusEntry>& files) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    files.push_back(CorpusEntry{folder, errno});
    return;
  }
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::vector<std::string> folders;
  errno = 0;
  // readdir_r is deprecated; a DIR stream of this thread's own is safe with readdir.
  while (const dirent* entry = readdir(dir)) {  // NOLINT(concurrency-mt-unsafe)
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = prefix + name;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
      files.push_back(CorpusEntry{path, errno});
    } else if (S_ISDIR(status.st_mode)) {
      folders.push_back(path);
    } else if (S_ISREG(status.st_mode) && IsTextFileName(entry->d_name)) {
      files.push_back(CorpusEntry{path, 0});
    }
    errno = 0;
  }
  if (errno != 0) files.push_back(CorpusEntry{folder, errno});
  closedir(dir);
  for (const std::string& below : folders) CollectTextFiles(below, files);
}

// A file being measured, as the progress line finds it among the open descriptors.
struct InFlight {
  bool known = false;     // the file could be identified (not standard input, not missing)
  dev_t device = 0;       // its device
  ino_t inode = 0;        // its inode
  std::int64_t size = 0;  // its size in bytes
};

InFlight Identify(const std::string& path) {
  struct stat status {};
  if (path == "-" || stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  return InFlight{true, status.st_dev, status.st_ino, status.st_size};
}

// The bytes read so far of the files being measured: the offsets of the descriptors of this
// process that are open on them, as Linux tells them in /proc/self/fdinfo; 0 where unknown.
std::int64_t BytesInFlight(const std::vector<InFlight>& files) {
  if (std::none_of(files.begin(), files.end(), [](const InFlight& f) { return f.known; })) {
    return 0;
  }
  DIR* dir = opendir("/proc/self/fdinfo");
  if (dir == nullptr) return 0;
  std::int64_t bytes = 0;
  // readdir_r is deprecated; a DIR stream of this thread's own is safe with readdir.
  while (const dirent* entry = readdir(dir)) {  // NOLINT(concurrency-mt-unsafe)
    const std::string fd = entry->d_name;
    struct stat status {};
    if (fd[0] == '.' || stat(("/proc/self/fd/" + fd).c_str(), &status) != 0) continue;
    const auto file = std::find_if(files.begin(), files.end(), [&](const InFlight& f) {
      return f.known && f.device == status.st_dev && f.inode == status.st_ino;
    });
    if (file == files.end()) continue;
    std::ifstream info("/proc/self/fdinfo/" + fd);
    std::string key;
    std::int64_t offset = 0;
    if (info >> key >> offset && key == "pos:") bytes += std::min(offset, file->size);
  }
  closedir(dir);
  return bytes;
}

// A finished file, waiting to be handed back.
struct Finished {
  FileReport report;
  std::string text;  // its output
  std::int64_t bytes = 0;
};

// What the threads share: the next entry to take and the reports not yet handed back.
struct Work {
  std::mutex mutex;
  std::condition_variable roomForMore;          // the window moved on: more entries may be taken
  std::condition_variable finished;             // a report is ready
  size_t next = 0;                              // the next entry to take
  size_t handedBack = 0;                        // the entries whose reports were handed back
  std::vector<std::optional<Finished>> window;  // report of entry i at i % window.size()
  std::vector<InFlight> inFlight;               // the file each thread measures
  std::int64_t bytesFinished = 0;               // the bytes of the files measured so far
  size_t filesFinished = 0;                     // the files measured so far
};

FileReport Measure(const CliOptions& options, const CorpusEntry& entry) {
  if (entry.systemError == 0) return MeasureFile(options, entry.path);
  FileReport report;
  report.path = entry.path;
  report.result = AnalyzeCannotOpen;
  report.systemError = entry.systemError;
  return report;
}

void Worker(const CliOptions& options, const std::vector<CorpusEntry>& entries,
            const CorpusRender& render, Work& work, size_t thread) {
  std::unique_lock<std::mutex> lock(work.mutex);
  for (;;) {
    work.roomForMore.wait(lock, [&] {
      return work.next >= entries.size() || work.next < work.handedBack + work.window.size();
    });
    if (work.next >= entries.size()) return;
    const size_t i = work.next++;
    lock.unlock();
    const InFlight file = Identify(entries[i].path);
    lock.lock();
    work.inFlight[thread] = file;
    lock.unlock();
    Finished done{Measure(options, entries[i]), "", file.size};
    done.text = render(done.report);
    lock.lock();
    work.inFlight[thread] = InFlight{};
    work.bytesFinished += done.bytes;
    ++work.filesFinished;
    work.window[i % work.window.size()] = std::move(done);
    work.finished.notify_one();
  }
}

}  // namespace

std::vector<CorpusEntry> ExpandInputs(const std::vector<CliInput>& inputs) {
  std::vector<CorpusEntry> entries;
  for (const CliInput& input : inputs) {
    struct stat status {};
    if (!input.recursive || (stat(input.path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))) {
      entries.push_back(CorpusEntry{input.path, 0});
      continue;
    }
    std::vector<CorpusEntry> files;
    CollectTextFiles(input.path, files);
    std::sort(files.begin(), files.end(),
              [](const CorpusEntry& a, const CorpusEntry& b) { return a.path < b.path; });
    entries.insert(entries.end(), files.begin(), files.end());
  }
  return entries;
}

int CorpusThreads(int jobs, std::size_t count) {
  if (jobs <= 0) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    jobs = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    if (jobs <= 0) jobs = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  }
  return static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(jobs, count)));
}

void AddToTotals(CorpusTotals& totals, const FileReport& report) {
  ++totals.files;
  if (report.result != AnalyzeOk) {
    ++totals.failed;
    return;
  }
  for (size_t f = 0; f < kTextStatsFields.size(); ++f) {
    totals.stats[f] += report.stats.*kTextStatsFields[f].value;
  }
  for (size_t f = 0; f < report.formats.size(); ++f) {
    if (f == totals.formats.size())
      totals.formats.push_back(FormatFigure{report.formats[f].format, {0, 0}});
    totals.formats[f].count.lines += report.formats[f].count.lines;
    totals.formats[f].count.pages += report.formats[f].count.pages;
  }
  if (report.style) {
    StyleCounts& sum = totals.styleCounts;
    sum.dialogueLines += report.style->counts.dialogueLines;
    sum.narrationLines += report.style->counts.narrationLines;
    for (int k = 0; k < kRunKinds; ++k) {
      sum.runs[k].chars += report.style->counts.runs[k].chars;
      sum.runs[k].runs += report.style->counts.runs[k].runs;
    }
  }
}

CorpusTotals MeasureAll(const CliOptions& options, const std::vector<CorpusEntry>& entries,
                        const CorpusRender& render, const CorpusEmit& emit) {
  CorpusTotals totals;
  for (const ManuscriptFormat& format : options.formats) {
    totals.formats.push_back(FormatFigure{format, {0, 0}});
  }
  totals.style = options.style;
  const int threads = CorpusThreads(options.jobs, entries.size());
  Work work;
  work.window.resize(static_cast<size_t>(threads) * kCorpusWindowPerJob);
  work.inFlight.resize(static_cast<size_t>(threads));
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads));
  for (size_t t = 0; t < static_cast<size_t>(threads); ++t) {
    pool.emplace_back(Worker, std::cref(options), std::cref(entries), std::cref(render),
                      std::ref(work), t);
  }

  ProgressLine progress(2, static_cast<std::int64_t>(entries.size()));
  // The bytes shown never go back: the files in flight are looked at only while waiting.
  std::int64_t shownBytes = 0;
  // How often a wait for the next report stops to redraw the progress line.
  const auto redraw = std::chrono::milliseconds(200);
  for (size_t i = 0; i < entries.size(); ++i) {
    std::optional<Finished>& slot = work.window[i % work.window.size()];
    std::unique_lock<std::mutex> lock(work.mutex);
    while (!work.finished.wait_for(lock, redraw, [&] { return slot.has_value(); })) {
      const auto files = static_cast<std::int64_t>(work.filesFinished);
      const std::int64_t bytes = work.bytesFinished;
      const std::vector<InFlight> inFlight = work.inFlight;
      lock.unlock();
      shownBytes = std::max(shownBytes, bytes + BytesInFlight(inFlight));
      progress.Update(files, shownBytes);
      lock.lock();
    }
    const Finished done = std::move(*slot);
    slot.reset();
    work.handedBack = i + 1;
    const auto files = static_cast<std::int64_t>(work.filesFinished);
    const std::int64_t bytes = work.bytesFinished;
    lock.unlock();
    work.roomForMore.notify_all();

    progress.Clear();
    AddToTotals(totals, done.report);
    emit(done.report, done.text);
    shownBytes = std::max(shownBytes, bytes);
    progress.Update(files, shownBytes);
  }
  for (std::thread& thread : pool) thread.join();
  return totals;
}

std::string RenderTotalJson(const CorpusTotals& totals) {
  nlohmann::ordered_json stats;
  for (size_t f = 0; f < kTextStatsFields.size(); ++f) {
    stats[kTextStatsFields[f].name] = totals.stats[f];
  }
  nlohmann::ordered_json total;
  total["files"] = totals.files;
  total["failed"] = totals.failed;
  total["stats"] = stats;
  if (!totals.formats.empty()) total["formats"] = FormatsJson(totals.formats);
  if (totals.style) total["style"] = StyleCountsJson(totals.styleCounts, TotalStyleBasis(totals));
  nlohmann::ordered_json line;
  line["total"] = total;
  return line.dump();
}
