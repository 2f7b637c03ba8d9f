// The Aozora Bunko markup filter: what it leaves of a text, what it counts, where brackets stand.
// The sample texts are written as Japanese and converted to Shift_JIS when they are used.
#include "measure/aozora.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shift_jis.h"
#include "tests/test_files.h"

namespace {

// What one run of the filter yields. The brackets stand in the order in which they occur in text,
// so the two can be compared side by side.
struct Stripped {
  std::string text;                    // what the analysis reads
  AozoraCounts counts;                 // what was taken out
  std::vector<TextPosition> brackets;  // the places in the file of the brackets left
};

// The text of a file with these bytes after the filter, read in the analysis's blocks.
Stripped Strip(const std::string& bytes) {
  // Two readers stand around the filter: upstream reads the file, the filter takes its bytes from
  // upstream, and reader pulls the filtered text through ReadBlock. The filter is handed over by
  // address, so it has to live as long as reader is read.
  TempFile file(bytes);
  TextReader upstream;
  EXPECT_TRUE(upstream.Open(file.path()));
  AozoraFilter filter(upstream);
  TextReader reader;
  reader.OpenSource(AozoraFilter::ReadBlock, &filter);
  Stripped out;
  for (int b; (b = reader.Next()) != kEndOfText;) out.text += static_cast<char>(b);
  // The loop above ends at kEndOfText; this check tells a true end from a read that broke off,
  // which would otherwise look like a short text.
  EXPECT_FALSE(reader.Failed());
  out.counts = filter.counts();
  // Walks the text by characters, not bytes. A lead byte and its trail make one code: 0x81 and
  // 0x75 give 0x81 * 256 + 0x75 = 0x8175, the full-width 「. A lead byte at the very end has no
  // trail and stands for itself.
  for (size_t i = 0; i < out.text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(out.text[i]);
    const bool pair = (lead >= 0x80 && lead <= 0x9F) || lead >= 0xE0;
    const int code = pair && i + 1 < out.text.size()
                         ? lead * 256 + static_cast<unsigned char>(out.text[i + 1])
                         : lead;
    // The full-width 「 and 」, then their half-width forms, which are single bytes.
    if (code == 0x8175 || code == 0x8176 || code == 0xA2 || code == 0xA3) {
      // Places come out one per call, in text order, so there must be exactly one call for each
      // bracket found; one too many or too few would shift those after it.
      out.brackets.push_back(filter.TakeBracket());
    }
    // Steps over the trail byte. Without this, い (0x82 0xA2) would count as a half-width 「.
    i += pair;
  }
  return out;
}

// One row of the table below; what is printed when a check fails, to tell which row it was.
struct Case {
  const char* what;
  std::string in;
  std::string out;
  AozoraCounts counts;  // ruby, annotations, header lines, colophon lines
};

const std::string kRule = "----------";  // ten dashes: the shortest rule

TEST(AozoraFilter, LeavesOutTheMarkupByItsRules) {
  const std::string thirtyLines = Repeat("行\n", 30);
  const Case cases[] = {
      {"ruby after kanji, and ruby begun by ｜",
       "頗《すこぶ》る諭吉｜記《しるす》。\n",
       "頗る諭吉記。\n",
       {2, 0, 0, 0}},
      {"every ｜ goes, with a reading or not", "｜あ｜い\n", "あい\n", {0, 0, 0, 0}},
      {"a note and the notes nested in it",
       "あ［＃「い［＃x］」に傍点］う［＃「え」］\n",
       "あう\n",
       {0, 2, 0, 0}},
      {"markup inside a note goes with it", "あ［＃《い》｜う］え\n", "あえ\n", {0, 1, 0, 0}},
      {"［ without ＃ is text, and so is its ］", "［あ］《い》\n", "［あ］\n", {1, 0, 0, 0}},
      {"an unclosed 《 stays; its closer must be on the same line",
       "あ《い\nう》え\n",
       "あ《い\nう》え\n",
       {0, 0, 0, 0}},
      {"an unclosed note stays as text; markup after it still goes",
       "［＃あ［い］《う》\n",
       "［＃あ［い］\n",
       {1, 0, 0, 0}},
      {"a line that only held notes leaves with its line break",
       "あ\n［＃改ページ］\n　［＃字下げ］\n［＃x］［＃y］\nい",
       "あ\n　\nい",
       {0, 4, 0, 0}},
      {"a line of ruby only stays as an empty line",
       "あ\n《い》\nう\n",
       "あ\n\nう\n",
       {1, 0, 0, 0}},
      {"the last line kept keeps its line break", "あ\n［＃本文終わり］\n", "あ\n\n", {0, 1, 0, 0}},
      {"the last piece without a line break, emptied", "あ\n［＃x］", "あ\n", {0, 1, 0, 0}},
      {"header: both rules and all before them go, its markup uncounted",
       "題《だい》\n" + kRule + "\n［＃注］\n" + kRule + "-----\n本文\n",
       "本文\n",
       {0, 0, 4, 0}},
      {"a header without its second rule stays",
       "題\n" + kRule + "\n本文\n",
       "題\n" + kRule + "\n本文\n",
       {0, 0, 0, 0}},
      {"nine dashes are no rule, nor a rule with a blank",
       "---------\n" + kRule + " \n" + kRule + "\n本文\n",
       "---------\n" + kRule + " \n" + kRule + "\n本文\n",
       {0, 0, 0, 0}},
      {"a first rule after the 30th line is no header",
       thirtyLines + kRule + "\n説明\n" + kRule + "\n",
       thirtyLines + kRule + "\n説明\n" + kRule + "\n",
       {0, 0, 0, 0}},
      {"the second rule may come after the 30th line",
       kRule + "\n" + thirtyLines + kRule + "\n本文",
       "本文",
       {0, 0, 32, 0}},
      {"CR LF lines: the rules are seen without their CR",
       "題\r\n" + kRule + "\r\n" + kRule + "\r\n本文\r\n",
       "本文\n",
       {0, 0, 3, 0}},
      {"colophon: from 底本： on, with the empty lines just before it, markup uncounted",
       "本文\n\n\n底本：《ほん》\n入力：某\n",
       "本文\n",
       {0, 0, 0, 4}},
      {"the empty lines that the colophon takes, and the emptied line before them",
       "本文\n［＃本文終わり］\n\n底本：x",
       "本文\n\n",
       {0, 1, 0, 2}},
      {"no colophon: 底本 elsewhere than at a line start, or without ：",
       "本文\nその底本：\n底本は\n",
       "本文\nその底本：\n底本は\n",
       {0, 0, 0, 0}},
      {"empty lines at the end stay when no colophon follows",
       "本文\n\n\n",
       "本文\n\n\n",
       {0, 0, 0, 0}},
      {"header and colophon together; the colophon looked for after the header",
       kRule + "\n底本：見本\n" + kRule + "\n本文\n底本：x\n",
       "本文\n",
       {0, 0, 3, 1}},
      {"pairs as the analysis pairs them: 0x0A as a trail byte splits no line",
       "\x82\n［＃x］\n",
       "\x82\n\n",
       {0, 1, 0, 0}},
      {"a lead byte that ends the text", "《あ》\x82", "\x82", {1, 0, 0, 0}},
      {"an empty text", "", "", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Input and expected text go through the same conversion, so the comparison is of Shift_JIS
    // bytes.
    const Stripped s = Strip(ShiftJis(c.in));
    EXPECT_EQ(s.text, ShiftJis(c.out)) << c.what;
    EXPECT_EQ(s.counts.ruby, c.counts.ruby) << c.what;
    EXPECT_EQ(s.counts.annotations, c.counts.annotations) << c.what;
    EXPECT_EQ(s.counts.headerLines, c.counts.headerLines) << c.what;
    EXPECT_EQ(s.counts.colophonLines, c.counts.colophonLines) << c.what;
  }
}

TEST(AozoraFilter, BracketsAreToldAtTheirPlacesInTheFile) {
  // Brackets inside a note go; those kept are placed by the file's lines and columns.
  const Stripped s =
      Strip(ShiftJis("題\n" + kRule + "\n" + kRule + "\n［＃「x」］「あ《い》\n\n｜う」\x82\n「"));
  EXPECT_EQ(s.text, ShiftJis("「あ\n\nう」\x82\n「"));
  const std::vector<TextPosition> expected = {{4, 7}, {6, 3}, {6, 5}};
  EXPECT_EQ(s.brackets, expected);
}

TEST(AozoraFilter, AVeryLongLineIsTakenInPieces) {
  // A line longer than a piece: the markup within each piece goes, the columns go on.
  const std::string filler(kAozoraPieceBytes, 'a');
  const Stripped s = Strip(filler + ShiftJis("《x》「\n"));
  EXPECT_EQ(s.text, filler + ShiftJis("「\n"));
  EXPECT_EQ(s.counts.ruby, 1);
  // Stops the test here if the count is wrong, since the next line reads the first element.
  ASSERT_EQ(s.brackets.size(), 1U);
  // After the filler, 《x》 takes three columns though it is gone from the text, so 「 is the fourth.
  EXPECT_EQ(s.brackets[0], (TextPosition{1, static_cast<std::int64_t>(kAozoraPieceBytes) + 4}));
}

TEST(AozoraFilter, AHeaderTooLongToHoldIsKeptAsText) {
  const std::string body = kRule + "\n" + std::string(kAozoraHeaderHold, 'a') + "\n" + kRule + "\n";
  const Stripped s = Strip(body);
  // The text must come back whole, including what was held while the second rule was looked for.
  EXPECT_EQ(s.text, body);
  EXPECT_EQ(s.counts.headerLines, 0);
}

}  // namespace
