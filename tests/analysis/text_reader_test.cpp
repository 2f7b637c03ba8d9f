#include "analysis/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "analysis/shift_jis_chars.h"
#include "tests/analysis/memory_source.h"
#include "tests/test_files.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <future>
#endif

namespace {

// The block sizes of the window's reader and of the command line's.
constexpr int kBlockSizes[] = {kReaderBlockSize, kLargestBlockSize};

// Everything a reader of blocks of blockSize bytes delivers before its first kEndOfText, which
// it must then keep returning.
std::string ReadAll(const std::string& content, int blockSize = kReaderBlockSize) {
  TempFile file(content);
  TextReader reader(blockSize);
  EXPECT_TRUE(reader.Open(file.path()));
  std::string text;
  for (int b = reader.Next(); b != kEndOfText; b = reader.Next()) {
    EXPECT_GE(b, 0);
    EXPECT_LE(b, 255);
    text.push_back(static_cast<char>(b));
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reader.Next(), kEndOfText) << "after the end, call " << i;
  }
  reader.Close();
  return text;
}

struct ReaderCase {
  const char* shows;
  std::string content;
  std::string delivered;
};

// These fillers place the bytes that follow them: after x511 comes the 512th byte, the last of
// block 1, and after x512 the first byte of block 2. cr600 fills block 1 and 88 bytes of block 2,
// so a whole block delivers nothing and the reader must go on to the next.
const std::string x511(511, 'x');
const std::string x512(512, 'x');
const std::string cr600(600, '\r');

const std::vector<ReaderCase> kReaderCases = {
    {"CR LF becomes LF", Bytes({0x41, 0x0D, 0x0A, 0x42}), Bytes({0x41, 0x0A, 0x42})},
    {"a lone CR is left out", Bytes({0x41, 0x0D, 0x42}), Bytes({0x41, 0x42})},
    {"a run of CRs before LF", Bytes({0x41, 0x0D, 0x0D, 0x0A}), Bytes({0x41, 0x0A})},
    {"CR as the first byte", Bytes({0x0D, 0x0A, 0x0D, 0x0A}), Bytes({0x0A, 0x0A})},
    {"CR as the last byte", Bytes({0x41, 0x0A, 0x0D}), Bytes({0x41, 0x0A})},
    {"nothing but CRs", Bytes({0x0D, 0x0D, 0x0D}), ""},
    {"an empty file", "", ""},
    {"0x1A ends the text", Bytes({0x41, 0x1A, 0x42, 0x43}), Bytes({0x41})},
    {"0x1A as the first byte", Bytes({0x1A, 0x41}), ""},
    {"CR directly before 0x1A", Bytes({0x41, 0x0D, 0x1A, 0x42}), Bytes({0x41})},
    {"CR between lead and trail", Bytes({0x82, 0x0D, 0xA0}), Bytes({0x82, 0xA0})},
    {"0x1A between lead and trail", Bytes({0x82, 0x1A, 0xA0}), Bytes({0x82})},
    {"NUL passes", Bytes({0x41, 0x00, 0x42}), Bytes({0x41, 0x00, 0x42})},
    {"a byte-order mark passes", Bytes({0xEF, 0xBB, 0xBF, 0x41}), Bytes({0xEF, 0xBB, 0xBF, 0x41})},
    {"high bytes and control bytes pass", Bytes({0xFF, 0x80, 0x09, 0x1B, 0x7F}),
     Bytes({0xFF, 0x80, 0x09, 0x1B, 0x7F})},
    // The block edge: byte 512 is the last of the first block.
    {"CR ends block 1, LF opens block 2", x511 + "\r\ny", x511 + "\ny"},
    {"CR ends block 1, a letter opens block 2", x511 + "\rZy", x511 + "Zy"},
    {"CR CR across the edge", x511 + "\r\r\ny", x511 + "\ny"},
    {"CR as the 512th and last byte", x511 + "\r", x511},
    {"0x1A opens block 2", x511 + "\r\x1Ayy", x511},
    {"a full block, then 0x1A", x512 + "\x1A" + "y", x512},
    {"a full block, then one byte", x512 + "y", x512 + "y"},
    {"513 bytes", std::string(513, 'q'), std::string(513, 'q')},
    {"0x1A early, many bytes after", Bytes({0x41, 0x0D, 0x1A}) + std::string(600, 'z'), "A"},
    {"a block of nothing but CRs is skipped", cr600 + "A", "A"},
    {"CRs, then 0x1A", cr600 + "\x1A" + "A", ""},
    {"a short last block where the block before held CRs", "x" + std::string(511, '\r') + "abc",
     "xabc"},
    {"CRs after 0x1A in the same block", "ab\x1A\r\r" + std::string(600, '\r'), "ab"},
};

TEST(TextReader, DeliversTheTextOfEachFile) {
  for (const int blockSize : kBlockSizes) {
    for (const ReaderCase& c : kReaderCases) {
      EXPECT_EQ(ReadAll(c.content, blockSize), c.delivered)
          << c.shows << ", blocks of " << blockSize;
    }
  }
}

// Every CR is dropped and the text ends at the first 0x1A, wherever they fall
// against the block edges and where long runs are cut.
TEST(TextReader, BlockEdgesMakeNoDifference) {
  for (const int blockSize : kBlockSizes) {
    // Stretches without a CR of lengths about a run's longest, and CRs alone and in pairs.
    std::string content;
    const std::size_t lengths[] = {511, 512, 513, 1, 1024, 0, 3, 1536};
    for (std::size_t i = 0; content.size() < 2 * std::size_t{kLargestBlockSize} + 700; ++i) {
      content.append(lengths[i % 8], "ab\n\xff"[i % 4]);
      content.append(i % 3 == 0 ? "\r\r" : "\r");
    }
    const auto edge = static_cast<std::size_t>(blockSize);
    for (std::size_t at : {std::size_t{0}, edge - 2, edge - 1, edge, edge + 1, 2 * edge - 1,
                           2 * edge, content.size() - 1}) {
      std::string withEnd = content;
      withEnd[at] = '\x1A';
      std::string expected;
      for (std::size_t i = 0; i < at; ++i) {
        if (withEnd[i] != '\r') expected.push_back(withEnd[i]);
      }
      EXPECT_EQ(ReadAll(withEnd, blockSize), expected)
          << "0x1A at " << at << ", blocks of " << blockSize;
    }
  }
}

// A measure that hears the runs hears the text the reader hands out, in runs of whole
// characters: a pair that a carriage return, a block edge or the longest run splits is heard in
// one run, and only the last run may end in a lead byte, which the end of the text cut off.
TEST(TextReader, HearersGetTheTextInWholeCharacters) {
  const std::string kanji = Bytes({0x8A, 0xBF});     // 漢
  const std::string leads(kLongestRun + 3, '\x88');  // lead-range bytes alone: 0x88 0x88 pairs
  std::vector<ReaderCase> cases = kReaderCases;
  cases.push_back({"a pair split by the block edge", x511 + kanji, x511 + kanji});
  const std::string evenLeads = "x" + std::string(kReaderBlockSize, '\x88');
  cases.push_back({"pairs of lead-range bytes across the edge", evenLeads, evenLeads});
  cases.push_back({"a pair split by CR and the edge", x511 + "\x8A\r\xBF", x511 + kanji});
  cases.push_back({"lead-range runs longer than a run", leads, leads});
  cases.push_back({"a lone lead at the end", "ab\x82", "ab\x82"});
  cases.push_back({"a lone lead before 0x1A", x511 + "\x82\x1A", x511 + "\x82"});
  // Carriage returns thick among pairs and at every place of the map's words.
  std::mt19937 random(27);
  for (int k = 0; k < 40; ++k) {
    std::string content;
    const std::size_t length = 1 + random() % 1600;
    for (std::size_t i = 0; i < length; ++i)
      content.push_back("ab\r\r\n\x82\xA0\x88"[random() % 8]);
    std::string delivered;
    for (const char b : content) {
      if (b != '\r') delivered.push_back(b);
    }
    cases.push_back({"random bytes", content, delivered});
  }
  for (const int blockSize : {kReaderBlockSize, kReaderBlockSize + 1, 4096}) {
    for (const ReaderCase& c : cases) {
      struct Runs {
        std::vector<std::string> runs;
        void Take(const unsigned char* run, std::size_t count) {
          runs.emplace_back(reinterpret_cast<const char*>(run), count);
        }
      } heard;
      HearText(c.content, blockSize, heard);
      const std::vector<std::string>& runs = heard.runs;
      std::string text;
      for (std::size_t r = 0; r < runs.size(); ++r) {
        EXPECT_FALSE(runs[r].empty()) << c.shows;
        std::size_t i = 0;
        while (i + 1 < runs[r].size() || (i < runs[r].size() && !IsLeadByte(runs[r][i] & 0xFF))) {
          i += IsLeadByte(runs[r][i] & 0xFF) ? 2 : 1;
        }
        EXPECT_TRUE(i == runs[r].size() || r + 1 == runs.size())
            << c.shows << ": run " << r << " ends in a lead byte, blocks of " << blockSize;
        text += runs[r];
      }
      EXPECT_EQ(text, c.delivered) << c.shows << ", blocks of " << blockSize;
    }
  }
}

// The reader asks its source for one whole block at a time, of 512 bytes or of
// the size it was made for, and for no block after the source has ended.
TEST(TextReader, ReadsInBlocksOfItsSize) {
  struct CountingSource {
    std::string bytes;
    std::size_t at = 0;
    std::vector<int> asked = {};  // the size of each read
    static int Read(void* self, unsigned char* buffer, int size) {
      auto* source = static_cast<CountingSource*>(self);
      source->asked.push_back(size);
      const std::size_t n = std::min(source->bytes.size() - source->at, std::size_t{512});
      std::copy_n(source->bytes.begin() + static_cast<std::ptrdiff_t>(source->at), n, buffer);
      source->at += n;
      return static_cast<int>(n);
    }
  };
  CountingSource source{std::string(1300, 'x')};
  TextReader reader;
  reader.OpenSource(CountingSource::Read, &source);
  int delivered = 0;
  while (reader.Next() != kEndOfText) ++delivered;
  EXPECT_EQ(reader.Next(), kEndOfText);
  EXPECT_EQ(delivered, 1300);
  EXPECT_EQ(source.asked, (std::vector<int>{512, 512, 512, 512}));

  CountingSource large{std::string(1300, 'x')};
  TextReader largeReader(kLargestBlockSize);
  largeReader.OpenSource(CountingSource::Read, &large);
  delivered = 0;
  while (largeReader.Next() != kEndOfText) ++delivered;
  EXPECT_EQ(delivered, 1300);
  EXPECT_EQ(large.asked, std::vector<int>(4, kLargestBlockSize));
}

TEST(TextReader, ReopensAfresh) {
  // The first text ends at its 0x1A, so an end mark that outlived Close would leave the second
  // file without its B and C.
  TempFile first(Bytes({0x41, 0x1A}));
  TempFile second("BC");
  TextReader reader;
  ASSERT_TRUE(reader.Open(first.path()));
  EXPECT_EQ(reader.Next(), 0x41);
  EXPECT_EQ(reader.Next(), -1);
  reader.Close();
  ASSERT_TRUE(reader.Open(second.path()));
  EXPECT_EQ(reader.Next(), 'B');
  EXPECT_EQ(reader.Next(), 'C');
  EXPECT_EQ(reader.Next(), -1);
  reader.Close();
  reader.Close();  // a second Close does nothing
}

// Each refusal comes with its reason as an errno value, on Windows as well.
TEST(TextReader, RefusesWhatIsNoReadableFile) {
  TextReader reader;
  for (const std::string& path :
       {std::string(), TempDir() + "/missing.txt", TempDir() + "/no-such-folder/a.txt"}) {
    EXPECT_FALSE(reader.Open(path.c_str())) << path;
    EXPECT_EQ(reader.Error(), ENOENT) << path;
  }
  EXPECT_FALSE(reader.Open(TempDir().c_str())) << "a folder";
  EXPECT_NE(reader.Error(), 0) << "a folder";
  EXPECT_EQ(reader.Next(), -1) << "a refused reader holds nothing";
}

// The refusals of the POSIX file access; those of Windows are in text_reader_win32_test.cpp.
#ifndef _WIN32
TEST(TextReader, RefusesAFifoWithoutBlocking) {
  const std::string fifo = TempDir() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto opened = std::async(std::launch::async, [&] {
    TextReader reader;
    return reader.Open(fifo.c_str());
  });
  if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Unblock the open so that the test can end, then fail.
    const int writer = open(fifo.c_str(), O_WRONLY);
    close(writer);
    FAIL() << "opening a FIFO with no writer blocked";
  }
  EXPECT_FALSE(opened.get());
  unlink(fifo.c_str());
}

TEST(TextReader, RefusesAFileTheUserMayNotRead) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root, which may read any file";
  TempFile file("secret");
  // Mode 0 takes the read permission from the owner too, but root is not bound by it, hence the
  // skip above.
  ASSERT_EQ(chmod(file.path(), 0), 0);
  TextReader reader;
  EXPECT_FALSE(reader.Open(file.path()));
}

TEST(TextReader, RefusesADevice) {
  TextReader reader;
  EXPECT_FALSE(reader.Open("/dev/null"));
  EXPECT_FALSE(reader.Open("/dev/zero"));
  EXPECT_EQ(reader.Error(), ENODEV);
  EXPECT_FALSE(reader.Open(TempDir().c_str()));
  EXPECT_EQ(reader.Error(), EISDIR) << "a folder";
}
#endif

}  // namespace
