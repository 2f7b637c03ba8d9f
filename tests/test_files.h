// Files on disk for the tests: temporary files with given bytes, and the corpus of real texts.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

// A file with the given bytes in a private temporary folder, removed when it goes out of scope.
class TempFile {
 public:
  // Writes bytes to a new file; name is its file name (a unique one when empty).
  explicit TempFile(const std::string& bytes, const std::string& name = "");
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  // The file's full path, as the analysis takes it.
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// The private temporary folder of this test process, created on first use.
std::string TempDir();

// A byte string from a list of byte values.
std::string Bytes(std::initializer_list<int> bytes);

// A byte string from hexadecimal byte values separated by blanks: "82 A0".
std::string Hex(const char* hex);

// The lines of text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// The whole content of the file at path; "" when it cannot be read.
std::string ReadFile(const std::string& path);

// The characters of a Shift_JIS text as the analysis sees them, each with its bytes, line by
// line: carriage returns left out, nothing from the first 0x1A on.
std::vector<std::vector<std::string>> CharactersByLine(std::string bytes);

// count copies of text, joined.
std::string Repeat(const std::string& text, int count);

// The full path of a text in the corpus of real Shift_JIS texts, or "" when the corpus is absent.
std::string CorpusPath(const std::string& name);

// The folder of the corpus of real Shift_JIS texts, or "" when it is absent.
std::string CorpusDir();
