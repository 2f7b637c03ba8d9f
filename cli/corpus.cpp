#include "cli/corpus.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "cli/output.h"
#include "cli/progress.h"

namespace {

namespace fs = std::filesystem;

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
  std::error_code error;
  fs::directory_iterator entry(folder, error);
  if (error) {
    files.push_back(CorpusEntry{folder, error.value()});
    return;
  }
  std::vector<std::string> folders;
  for (; entry != fs::directory_iterator(); entry.increment(error)) {
    // The entry itself, not what a symbolic link points to: links are not followed.
    const fs::file_type type = entry->symlink_status(error).type();
    std::string path = entry->path().string();
    if (error) {
      files.push_back(CorpusEntry{std::move(path), error.value()});
    } else if (type == fs::file_type::directory) {
      folders.push_back(std::move(path));
    } else if (type == fs::file_type::regular && IsTextFileName(entry->path().filename().c_str())) {
      files.push_back(CorpusEntry{std::move(path), 0});
    }
  }
  if (error) files.push_back(CorpusEntry{folder, error.value()});
  for (const std::string& below : folders) CollectTextFiles(below, files);
}

// A finished file, waiting to be handed back.
struct Finished {
  FileReport report;
  std::string text;  // its output
};

// What the threads share: the next entry to take and the reports not yet handed back.
//
// The window holds the reports of the entries from handedBack on, entry i at i % window.size();
// a thread takes the next entry only while it fits in the window. The calling thread hands the
// reports back in order and starts another worker only when it has to wait for a report while
// entries wait to be taken, so that small files, which one thread measures faster than they are
// written, never pay for threads that only wait.
struct Work {
  std::mutex mutex;
  std::condition_variable room;                 // the window moved on: more entries may be taken
  std::condition_variable finished;             // the report waited for is ready
  size_t next = 0;                              // the next entry to take
  size_t handedBack = 0;                        // the entries whose reports were handed back
  size_t waitingFor = SIZE_MAX;                 // the entry whose report the caller waits for
  int waitingForRoom = 0;                       // workers waiting for the window to move on
  bool stop = false;                            // take no further entries
  std::vector<std::optional<Finished>> window;  // report of entry i at i % window.size()
  std::atomic<std::int64_t> bytesRead{0};       // the bytes read of all files so far
  size_t filesFinished = 0;                     // the files measured so far
};

// The report of an entry at path that could not be measured, with result and the system's code.
FileReport FailedReport(const CliOptions& options, const std::string& path, AnalyzeResult result,
                        int systemError) {
  MeasuredInput input;
  input.path = path;
  input.result = result;
  input.failure = AnalysisFailure(result, false, systemError);
  return ReportOf(options, std::move(input));
}

// The report of one entry and its output; a file that runs out of memory is a report of that.
Finished MeasureEntry(const CliOptions& options, const CorpusEntry& entry,
                      const CorpusRender& render, std::atomic<std::int64_t>& bytesRead) {
  Finished done;
  try {
    done.report = entry.systemError == 0
                      ? MeasureReport(options, entry.path, &bytesRead)
                      : FailedReport(options, entry.path, AnalyzeCannotOpen, entry.systemError);
    done.text = render(done.report);
  } catch (const std::bad_alloc&) {
    done = Finished{};
    done.report = FailedReport(options, entry.path, AnalyzeOutOfMemory, 0);
    done.text = render(done.report);
  }
  return done;
}

// Takes the next entry while lock holds the work's mutex: measures it with the mutex released
// and puts its report in the window; the entry's index.
size_t TakeEntry(const CliOptions& options, const std::vector<CorpusEntry>& entries,
                 const CorpusRender& render, Work& work, std::unique_lock<std::mutex>& lock) {
  const size_t i = work.next++;
  lock.unlock();
  Finished done = MeasureEntry(options, entries[i], render, work.bytesRead);
  lock.lock();
  ++work.filesFinished;
  work.window[i % work.window.size()] = std::move(done);
  return i;
}

void Worker(const CliOptions& options, const std::vector<CorpusEntry>& entries,
            const CorpusRender& render, Work& work) {
  std::unique_lock<std::mutex> lock(work.mutex);
  for (;;) {
    const auto canTake = [&] {
      return work.stop || work.next >= entries.size() ||
             work.next < work.handedBack + work.window.size();
    };
    if (!canTake()) {
      ++work.waitingForRoom;
      work.room.wait(lock, canTake);
      --work.waitingForRoom;
    }
    if (work.stop || work.next >= entries.size()) return;
    if (work.waitingFor == TakeEntry(options, entries, render, work, lock)) {
      work.finished.notify_one();
    }
  }
}

// The workers of one run: started one at a time as the work asks, and joined at the end.
class Workers {
 public:
  Workers(const CliOptions& options, const std::vector<CorpusEntry>& entries,
          const CorpusRender& render, Work& work, int most)
      : options_(options), entries_(entries), render_(render), work_(work), most_(most) {}
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers() {
    {
      const std::lock_guard<std::mutex> lock(work_.mutex);
      work_.stop = true;
    }
    work_.room.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  // Starts one more worker when there may be more; false when none runs more than before.
  bool Grow() {
    if (static_cast<int>(threads_.size()) >= most_ || refused_) return false;
    try {
      threads_.emplace_back(Worker, std::cref(options_), std::cref(entries_), std::cref(render_),
                            std::ref(work_));
      return true;
    } catch (const std::system_error& error) {
      // The system gives no more threads (a limit on processes or memory): fewer workers.
      refused_ = true;
      std::cerr << "veltoma-cli: cannot start another thread: "
                << SystemReason(error.code().value()) << "; going on with " << threads_.size() + 1
                << "\n";
      return false;
    }
  }

  // How many workers run.
  size_t Count() const { return threads_.size(); }

 private:
  const CliOptions& options_;
  const std::vector<CorpusEntry>& entries_;
  const CorpusRender& render_;
  Work& work_;
  int most_;
  bool refused_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

std::vector<CorpusEntry> ExpandInputs(const std::vector<CliInput>& inputs,
                                      std::vector<std::string>* leftOut) {
  std::vector<CorpusEntry> entries;
  // Standard output, when it is a file below a folder, is no text: it grows with the reports.
  struct stat out {};
  const bool outIsFile = fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode);
  for (const CliInput& input : inputs) {
    std::error_code error;
    const fs::file_type type = fs::status(input.path, error).type();  // a link to a folder is one
    if (!input.recursive || (!error && type != fs::file_type::directory)) {
      entries.push_back(CorpusEntry{input.path, 0});
      continue;
    }
    std::vector<CorpusEntry> files;
    CollectTextFiles(input.path, files);
    if (outIsFile) {
      const auto isOutput = [&](const CorpusEntry& file) {
        struct stat in {};
        const bool same = file.systemError == 0 && stat(file.path.c_str(), &in) == 0 &&
                          in.st_dev == out.st_dev && in.st_ino == out.st_ino;
        if (same && leftOut != nullptr) leftOut->push_back(file.path);
        return same;
      };
      files.erase(std::remove_if(files.begin(), files.end(), isOutput), files.end());
    }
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

CorpusTotals MeasureAll(const CliOptions& options, const std::vector<CorpusEntry>& entries,
                        const CorpusRender& render, const CorpusEmit& emit) {
  CorpusTotals totals = TotalsFor(options);
  const int threads = CorpusThreads(options.jobs, entries.size());
  Work work;
  work.window.resize(static_cast<size_t>(threads) * kCorpusWindowPerJob);
  Workers workers(options, entries, render, work, threads);

  ProgressLine progress(2, static_cast<std::int64_t>(entries.size()));
  // How often a wait for the next report stops to redraw the progress line.
  const auto redraw = std::chrono::milliseconds(200);
  for (size_t i = 0; i < entries.size(); ++i) {
    std::optional<Finished>& slot = work.window[i % work.window.size()];
    std::unique_lock<std::mutex> lock(work.mutex);
    if (!slot.has_value() && workers.Count() == 0 && !workers.Grow()) {
      // No thread could be started: this thread measures the entry itself.
      TakeEntry(options, entries, render, work, lock);
    }
    while (!slot.has_value()) {
      // The report is not ready while entries wait: one worker more, if there may be one.
      if (work.next < entries.size() && work.next < work.handedBack + work.window.size()) {
        lock.unlock();
        workers.Grow();
        lock.lock();
        if (slot.has_value()) break;
      }
      work.waitingFor = i;
      const bool ready = work.finished.wait_for(lock, redraw, [&] { return slot.has_value(); });
      work.waitingFor = SIZE_MAX;
      if (ready) break;
      const auto files = static_cast<std::int64_t>(work.filesFinished);
      lock.unlock();
      progress.Update(files, work.bytesRead.load());
      lock.lock();
    }
    const Finished done = std::move(*slot);
    slot.reset();
    work.handedBack = i + 1;
    const auto files = static_cast<std::int64_t>(work.filesFinished);
    const bool wake = work.waitingForRoom > 0;
    lock.unlock();
    if (wake) work.room.notify_one();

    progress.Clear();
    AddToTotals(totals, done.report);
    if (!emit(done.report, done.text)) break;  // the output failed: nothing more is measured
    progress.Update(files, work.bytesRead.load());
  }
  return totals;
}
