// The too-long limit, on real files of two billion characters (about 2 GiB each).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/text_stats.h"
#include "tests/test_files.h"

namespace {

constexpr std::int64_t kPastLimit = std::int64_t{kTallyLimit} + 1;

// Writes count copies of the byte to a new file; "" when the disk lacks room.
std::string WriteBigFile(const std::string& name, char byte, std::int64_t count) {
  namespace fs = std::filesystem;
  const fs::space_info space = fs::space(TempDir());
  if (space.available < static_cast<std::uintmax_t>(count) + (std::uintmax_t{256} << 20)) return "";
  const std::string path = (fs::path(TempDir()) / name).string();
  std::ofstream out(path, std::ios::binary);
  const std::string chunk(1 << 20, byte);
  for (std::int64_t left = count; left > 0;) {
    const std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size()));
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out.close();
  return out ? path : "";
}

TEST(AnalyzeFileLimit, StopsWhenTotalPassesTheLimit) {
  const std::string path = WriteBigFile("letters.txt", 'a', kPastLimit + 5);
  if (path.empty()) GTEST_SKIP() << "not enough free disk space in " << TempDir();
  TextStats stats{};
  EXPECT_EQ(AnalyzeFile(path.c_str(), stats), AnalyzeTooLong);
  // The character that crossed the limit is counted; nothing after it.
  EXPECT_EQ(stats.total, kPastLimit);
  EXPECT_EQ(stats.latin, kPastLimit);
  EXPECT_EQ(stats.manuscriptLines, (kPastLimit - 1) / 20);
  EXPECT_EQ(stats.lineBreaks, 0);
  std::filesystem::remove(path);
}

// Line breaks are not counted in total, but their own tallies must not overflow either.
TEST(AnalyzeFileLimit, StopsWhenLineBreaksPassTheLimit) {
  const std::string path = WriteBigFile("breaks.txt", '\n', kPastLimit + 5);
  if (path.empty()) GTEST_SKIP() << "not enough free disk space in " << TempDir();
  TextStats stats{};
  EXPECT_EQ(AnalyzeFile(path.c_str(), stats), AnalyzeTooLong);
  EXPECT_EQ(stats.total, 0);
  EXPECT_EQ(stats.lineBreaks, kPastLimit);
  EXPECT_EQ(stats.manuscriptLines, kPastLimit);
  std::filesystem::remove(path);
}

}  // namespace
