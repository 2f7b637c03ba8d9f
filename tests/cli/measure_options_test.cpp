// The measures' options read two ways: by the command line's getopt_long, and written out whole
// as the page's module and the language server write them. Both give the same settings and the
// same error texts.
#include "report/measure_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace {

// What ParseArguments makes of the arguments after "veltoma-cli" and before one FILE.
CliAction ParseBeforeAFile(const std::vector<std::string>& arguments, CliOptions& options,
                           std::string& error) {
  std::vector<const char*> argv{"veltoma-cli"};
  // The loop variable has to be a reference: argv keeps the pointers from c_str(), which stay
  // valid only while the caller's strings live, and a copy made for each round would leave them
  // dangling.
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back("a.txt");
  return ParseArguments(static_cast<int>(argv.size()), argv.data(), options, error);
}

// 101 page formats, each named once.
std::string TooManyFormats() {
  std::string list = "--format=2x1";
  // The 1xL formats give 100 distinct entries and 2x1 the 101st. L must stop at 100, because a
  // larger number is refused as an unknown format and would hide the error about too many.
  for (int lines = 1; lines <= 100; ++lines) list += ",1x" + std::to_string(lines);
  return list;
}

// Each argument list goes through ParseArguments and ReadMeasureArguments in turn, and both must
// return the same text. The rows cover values out of range, limits given without the option they
// depend on, repeated options and unknown names.
TEST(MeasureOptions, RefusedWithTheCommandLinesWordsOnEitherPath) {
  const struct {
    std::vector<std::string> arguments;
    // Compared for equality, so this is the whole message as the parsers return it, without a
    // program name before it or a line end after it.
    const char* error;
  } cases[] = {
      {{"--max-sentence=0"}, "--max-sentence needs a number from 1 to 100000"},
      {{"--style", "--max-commas=x"}, "--max-commas needs a number from 0 to 1000"},
      {{"--max-kanji-run=7"}, "--max-kanji-run needs --style"},
      {{"--check=indent", "--max-digits=3"}, "--max-digits needs --check with long-numeral"},
      {{"--check=minus,long-numeral", "--ending-length=2"},
       "--ending-length needs --check with same-endings"},
      {{"--check=indent,nope"}, "unknown rule nope for --check"},
      {{"--manuscript-limit=1K"}, "--manuscript-limit needs --manuscript"},
      {{"--manuscript=a.html", "--manuscript-limit=0"},
       "--manuscript-limit needs a size in bytes from 1 to 1024G, with K, M or G for 1024s"},
      {{"--manuscript=a.html", "--manuscript=b.html"}, "--manuscript given more than once"},
      {{"--manuscript=-"},
       "--manuscript needs the name of a file, not - (standard output is "
       "--manuscript=/dev/stdout)"},
      {{"--manuscript="}, "--manuscript needs the name of the page to write"},
      {{"--from=latin-1"},
       "unknown input encoding latin-1 (auto, sjis, utf-8, utf-16le or utf-16be)"},
      {{"--format=genko,0x5"},
       "unknown format 0x5 (genko, CxL, CxL:genko or CxL:wp, with C and L from 1 to 100)"},
      {{TooManyFormats()}, "more than 100 formats named (the same format named twice counts once)"},
      {{"--aozora=yes"}, "--aozora takes no value"},
      {{"--nope"}, "unknown option --nope"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    // Settings and error strings are made anew for each case, so nothing left by an earlier row
    // can satisfy a later one.
    CliOptions parsed;
    std::string cliError;
    EXPECT_EQ(ParseBeforeAFile(c.arguments, parsed, cliError), CliAction::UsageError);
    EXPECT_EQ(cliError, c.error);
    MeasureSettings read;
    std::string error;
    EXPECT_FALSE(ReadMeasureArguments(c.arguments, read, error));
    EXPECT_EQ(error, c.error);
  }
}

// One argument list is parsed by both readers, then a single set of expectations runs over the two
// results. The values differ from one another, so a number stored in the wrong field shows up.
TEST(MeasureOptions, TheSameSettingsOnEitherPath) {
  const std::vector<std::string> arguments = {"--from=sjis",
                                              "--aozora",
                                              "--style",
                                              "--max-sentence=40",
                                              "--max-commas=0",
                                              "--check=same-endings,indent",
                                              "--max-same-endings=4",
                                              "--ending-length=3",
                                              "--format=30x20:wp",
                                              "--format=genko",
                                              "--manuscript=out.html",
                                              "--manuscript-limit=2M"};
  CliOptions parsed;
  std::string error;
  // A failed parse ends the test here, since the checks below would only report fields that were
  // never filled in.
  ASSERT_EQ(ParseBeforeAFile(arguments, parsed, error), CliAction::Measure) << error;
  MeasureSettings read;
  ASSERT_TRUE(ReadMeasureArguments(arguments, read, error)) << error;
  // Seen as plain MeasureSettings, the command line's result can be checked by the same loop as
  // the other reader's.
  const MeasureSettings& fromTheCommandLine = parsed;
  // The cast adds const to the second pointer. Both elements of a braced list in a range-for must
  // have the same type, or it does not compile.
  for (const MeasureSettings* settings :
       {&fromTheCommandLine, static_cast<const MeasureSettings*>(&read)}) {
    EXPECT_EQ(settings->from, InputEncoding::ShiftJis);
    EXPECT_TRUE(settings->aozora);
    EXPECT_TRUE(settings->style);
    EXPECT_EQ(settings->styleLimits.sentence, 40);
    EXPECT_EQ(settings->styleLimits.commas, 0);
    // No --max-kanji-run is among the arguments, so giving other style limits must leave this one
    // at its default.
    EXPECT_EQ(settings->styleLimits.kanjiRun, StyleLimits{}.kanjiRun);
    // A rule's enum value is its bit position in checks. The order of names after --check=
    // therefore leaves no trace, and equality also proves that no other rule was switched on.
    EXPECT_EQ(settings->checks, (1u << static_cast<int>(CheckRule::SameEndings)) |
                                    (1u << static_cast<int>(CheckRule::Indent)));
    EXPECT_EQ(settings->checkLimits.sameEndings, 4);
    EXPECT_EQ(settings->checkLimits.endingLength, 3);
    // The two --format options add up rather than the last one winning, and they keep their order:
    // 30x20:wp comes first, with 30 cells to a line.
    ASSERT_EQ(settings->formats.size(), 2u);
    EXPECT_EQ(settings->formats[0].cells, 30);
    EXPECT_EQ(settings->manuscriptPage, "out.html");
    // 2M is counted in 1024s: 2 shifted left by 20 bits is 2097152 bytes.
    EXPECT_EQ(settings->manuscriptLimit, std::uint64_t{2} << 20);
  }

  // Only the command line takes a shortened name, and a value as the next argument.
  const std::vector<std::string> shortened = {"--sty", "--max-sent", "50"};
  CliOptions shortenedParsed;
  ASSERT_EQ(ParseBeforeAFile(shortened, shortenedParsed, error), CliAction::Measure) << error;
  EXPECT_EQ(shortenedParsed.styleLimits.sentence, 50);
  MeasureSettings shortenedRead;
  // The reader stops at the first name it does not know in full, so the error names --sty and not
  // --max-sent.
  EXPECT_FALSE(ReadMeasureArguments(shortened, shortenedRead, error));
  EXPECT_EQ(error, "unknown option --sty");
}

}  // namespace
