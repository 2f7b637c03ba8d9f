// The page's module built natively: the options of --check read as the command line reads them,
// the report's checks, and the details' block and places with the characters each spans.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/shift_jis.h"
#include "tests/test_files.h"
#include "web/page_module.h"
#include "web/page_sink.h"

namespace {

TEST(PageModule, ChecksAsTheCommandLineTakesThem) {
  TempFile file(ShiftJis("あ……い…\n　う。。"));
  const auto report = nlohmann::ordered_json::parse(
      veltoma_measure(file.path(), 0, 0, "--check=odd-ellipsis,doubled-punct"));
  EXPECT_EQ(report["checks"].dump(), R"({"odd-ellipsis":[[1,5]],"doubled-punct":[[2,3]]})");
  const auto details = nlohmann::json::parse(veltoma_details());
  EXPECT_EQ(details["checkPlaces"].dump(),
            R"({"doubled-punct":[[2,3,2]],"odd-ellipsis":[[1,5,1]]})");
  EXPECT_NE(details["checks"].get<std::string>().find("三点リーダーが奇数: 1箇所\n  1行5字目\n"),
            std::string::npos);

  // The style's places with the characters each spans: a sentence to its terminator, over the
  // line break and the punctuation before it, and a kanji run.
  TempFile style(ShiftJis("あ、。い\nう。漢字漢字漢字漢字。"));
  EXPECT_NE(std::string(veltoma_measure(style.path(), 0, 0,
                                        "--style\n--max-sentence=3\n--max-kanji-run=6")),
            "");
  EXPECT_EQ(nlohmann::json::parse(veltoma_details())["stylePlaces"].dump(),
            R"({"comma_heavy":[],"kanji_runs":[[2,3,8]],"long_sentences":[[1,1,7],[2,3,9]]})");

  // A rule that is none is refused as the command line refuses it, with nothing measured.
  EXPECT_EQ(std::string(veltoma_measure(file.path(), 0, 0, "--check=nope")), "");
  const auto refused = nlohmann::json::parse(veltoma_details());
  EXPECT_EQ(refused["message"], "unknown rule nope for --check");
  EXPECT_EQ(refused["checks"], "");
}

// The module's page file: written whole within --manuscript-limit; past it, or discarded, not
// there at all, not even the page of an earlier call, so that the script never shows a stale one.
TEST(PageModule, ThePageIsWrittenWithinItsLimitOrNotAtAll) {
  const std::string path = TempDir() + "/browser-page.html";
  const struct {
    std::uint64_t limit;
    bool discard;
    bool written;
    const char* error;
  } cases[] = {
      {10, false, true, ""},
      {9, false, false,
       "the page passes its limit of 9 bytes and is not written (--manuscript-limit=SIZE raises "
       "it)"},
      {1024, true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    std::ofstream(path) << "an earlier page";
    BrowserPageFile page(c.limit);
    ASSERT_TRUE(page.Open(path)) << page.Error();
    page.Write("01234", 5);
    page.Write("56789", 5);
    if (c.discard) {
      page.Discard();
    } else {
      EXPECT_EQ(page.Finish(), c.written);
    }
    EXPECT_EQ(page.Error(), c.error);
    EXPECT_EQ(std::filesystem::exists(path), c.written);
    if (c.written) {
      EXPECT_EQ(ReadFile(path), "0123456789");
    }
    std::filesystem::remove(path);
  }
}

}  // namespace
