/*
 * Puts exact bytes on disk for tests and turns files, hex and Shift_JIS bytes into values they can
 * compare. Each TempFile gets its path from TempDir, whose function-local static creates the
 * folder on first use and deletes it at process exit. Both destructors swallow file system errors,
 * while a failed write in the TempFile constructor throws.
 */
#include "tests/test_files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The temporary folder, removed with all it holds when the test process ends.
struct PrivateTempDir {
  PrivateTempDir() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path = fs::temp_directory_path() / ("veltoma-test-" + std::to_string(stamp));
    fs::create_directories(path);
  }
  ~PrivateTempDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

}  // namespace

std::string TempDir() {
  static const PrivateTempDir dir;
  return dir.path.string();
}

TempFile::TempFile(const std::string& bytes, const std::string& name) {
  static std::atomic<int> serial{0};
  // Unnamed files count up as t0.txt, t1.txt and so on. A given name is used as it is, so two live
  // files must not share one.
  const std::string file = name.empty() ? "t" + std::to_string(serial++) + ".txt" : name;
  // Joined as bytes, so that a name in the system's code page stays as it is.
#ifdef _WIN32
  path_ = TempDir() + "\\" + file;
#else
  path_ = TempDir() + "/" + file;
#endif
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this check covers a missing folder
  // too.
  if (!out) throw std::runtime_error("cannot write " + path_);
}

TempFile::~TempFile() {
  std::error_code ignored;
  fs::remove(path_, ignored);
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string Hex(const char* hex) {
  std::string s;
  std::istringstream in(hex);
  // Read as a number, since >> into a char would take the single character '8' from "82".
  unsigned value = 0;
  while (in >> std::hex >> value) s.push_back(static_cast<char>(value));
  return s;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::vector<std::string>> CharactersByLine(std::string bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
  // Starts with one empty line, so "" gives one line and "a\n" gives two, the last empty, unlike
  // Lines.
  std::vector<std::vector<std::string>> lines(1);
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // Bytes 0xA0 to 0xDF stand alone: B1 82 A0 splits into B1 and 82 A0. A lead byte takes
    // whatever follows, even a line feed; at the very end substr returns it alone.
    const size_t length = (b >= 0x80 && b <= 0x9F) || b >= 0xE0 ? 2 : 1;
    const std::string character = bytes.substr(i, length);
    i += length;
    if (character == "\n") {
      lines.emplace_back();
    } else {
      lines.back().push_back(character);
    }
  }
  return lines;
}

std::string Repeat(const std::string& text, int count) {
  std::string s;
  s.reserve(text.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) s += text;
  return s;
}

std::string CorpusDir() {
  std::error_code ec;
  return fs::is_directory(VELTOMA_CORPUS_DIR, ec) ? std::string(VELTOMA_CORPUS_DIR) : std::string();
}

std::string CorpusPath(const std::string& name) {
  const std::string dir = CorpusDir();
  return dir.empty() ? std::string() : (fs::path(dir) / name).string();
}
