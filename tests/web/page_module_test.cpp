// The page's module built natively: the options of --check read by the command line's parser,
// the report's checks, and the details' block and places with the characters each spans.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/shift_jis.h"
#include "tests/test_files.h"
#include "web/page_module.h"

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

  // A rule that is none is refused as the command line refuses it, with nothing measured.
  EXPECT_EQ(std::string(veltoma_measure(file.path(), 0, 0, "--check=nope")), "");
  const auto refused = nlohmann::json::parse(veltoma_details());
  EXPECT_EQ(refused["message"], "unknown rule nope for --check");
  EXPECT_EQ(refused["checks"], "");
}

}  // namespace
