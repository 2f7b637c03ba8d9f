#include "lsp/measure_join.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "analysis/papers.h"
#include "analysis/shift_jis_chars.h"
#include "analysis/style_stats.h"
#include "measure/codec.h"
#include "report/brackets_measure.h"
#include "report/checks_measure.h"
#include "report/measure_list.h"
#include "report/measure_options.h"
#include "report/papers_measure.h"
#include "report/render.h"
#include "report/sheets_measure.h"
#include "report/style_measure.h"

namespace {

// The text in an anonymous file in memory, which MeasureFile reads as it reads any file through
// /proc/self/fd; where that cannot be opened (no /proc), in a temporary file removed after it.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& text) {
    fd_ = memfd_create("veltoma-lsp", MFD_CLOEXEC);
    if (fd_ >= 0) {
      path_ = "/proc/self/fd/" + std::to_string(fd_);
      if (access(path_.c_str(), R_OK) != 0) {
        close(fd_);
        fd_ = -1;
      }
    }
    if (fd_ < 0) {
      const char* dir = std::getenv("TMPDIR");
      path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/veltoma-lsp-XXXXXX";
      fd_ = mkstemp(path_.data());
      temporary_ = fd_ >= 0;
    }
    std::size_t done = 0;
    while (fd_ >= 0 && done < text.size()) {
      const ssize_t n = write(fd_, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() {
    if (temporary_) unlink(path_.c_str());
    if (fd_ >= 0) close(fd_);
  }
  // A path that opens the file anew, from its start.
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
  bool temporary_ = false;  // a file of the file system, removed with this
};

// Walks the measured UTF-8 text as the analysis reads it: CR left out (the text holds one only
// before an LF), the text ended by U+001A, each scalar one character with its place.
class TextWalk {
 public:
  // A walk over text, whose lines begin at lineStarts; both must outlive it.
  TextWalk(const std::string& text, const std::vector<std::size_t>& lineStarts)
      : text_(&text), lineStarts_(&lineStarts) {}

  // The offset of each line's first byte in text.
  static std::vector<std::size_t> LineStarts(const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
      starts.push_back(at + 1);
    }
    return starts;
  }

  // The next character's code point and its UTF-8 bytes, its place in at; false at the end.
  bool Next(char32_t& c, std::string_view& bytes, CharPlace& at) {
    const std::string& text = *text_;
    while (pos_ < text.size() && text[pos_] == '\r') ++pos_;
    if (pos_ >= text.size() || text[pos_] == '\x1A') return false;
    const std::size_t length = SequenceAt(pos_);
    c = Decode(pos_, length);
    bytes = std::string_view(text.data() + pos_, length);
    pos_ += length;
    at = place_;
    if (c == '\n') {
      ++place_.line;
      place_.column = 1;
    } else {
      ++place_.column;
    }
    return true;
  }

  // Moves on to the character at `at` and reads it; false when the text has no such character.
  bool Seek(const CharPlace& at, char32_t& c, std::string_view& bytes) {
    if (at.line < 1 || at.line > static_cast<std::int64_t>(lineStarts_->size())) return false;
    // Within the line read last and ahead of it, the walk goes on; else from the line's start.
    if (place_.line != at.line || place_.column > at.column) {
      pos_ = (*lineStarts_)[static_cast<std::size_t>(at.line - 1)];
      place_ = CharPlace{at.line, 1};
    }
    // The characters before it are only counted: a lead byte each, CRs left out.
    const std::string& text = *text_;
    while (place_.column < at.column && pos_ < text.size()) {
      const char b = text[pos_];
      if (b == '\r') {
        ++pos_;
        continue;
      }
      if (b == '\n' || b == '\x1A') return false;
      pos_ += SequenceAt(pos_);
      ++place_.column;
    }
    CharPlace here{};
    return place_.column == at.column && Next(c, bytes, here) && c != '\n';
  }

 private:
  // The bytes of the sequence at offset: by its lead byte, cut at the text's end. The text is
  // well formed, as the protocol's JSON is; a stray byte is one character.
  std::size_t SequenceAt(std::size_t offset) const {
    const auto b = static_cast<unsigned char>((*text_)[offset]);
    const std::size_t length = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    return std::min(length, text_->size() - offset);
  }

  // The code point of the sequence of length bytes at offset.
  char32_t Decode(std::size_t offset, std::size_t length) const {
    const auto* p = reinterpret_cast<const unsigned char*>(text_->data()) + offset;
    if (length == 1) return p[0];
    static constexpr unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = p[0] & kLeadMask[length];
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (p[i] & 0x3F);
    return c;
  }

  const std::string* text_;
  const std::vector<std::size_t>* lineStarts_;
  std::size_t pos_ = 0;
  CharPlace place_{1, 1};
};

// The punctuation class of a character by its code point: the characters whose Shift_JIS forms
// ClassOf singles out.
CharClass ClassOfCodePoint(char32_t c) {
  switch (c) {
    case 0x3001:
    case 0xFF0C:
    case 0xFF64:
    case ',':
      return CharClass::Comma;
    case 0x3002:
    case 0xFF0E:
    case 0xFF1F:
    case 0xFF01:
    case 0x300D:
    case 0xFF61:
    case 0xFF63:
    case '!':
    case '?':
      return CharClass::Terminator;
    default:
      return CharClass::None;
  }
}

// The line break, the space and the ideographic space.
bool IsSpaceOrBreakCodePoint(char32_t c) { return c == '\n' || c == ' ' || c == 0x3000; }

// The places of the style with their last characters, each `length` characters from its first,
// line breaks included, read in one walk; a sentence's figure, its counted characters or its
// commas, counted over those characters.
void AddStylePlaces(const std::string& text, const StyleResult& style, MeasuredText& out) {
  const std::vector<std::size_t> lineStarts = TextWalk::LineStarts(text);
  TextWalk walk(text, lineStarts);
  for (const auto& [places, rule] : {std::pair{&style.longSentences, "long-sentence"},
                                     std::pair{&style.commaHeavy, "comma-heavy"},
                                     std::pair{&style.longKanjiRuns, "kanji-run"}}) {
    const bool run = places == &style.longKanjiRuns;
    const bool commas = places == &style.commaHeavy;
    for (std::size_t i = 0; i < places->kept.size(); ++i) {
      const CharPlace at{places->kept[i].line, places->kept[i].column};
      const std::int64_t length = places->lengths[i];
      MeasuredPlace place{rule, at, at, run ? length : 0, ""};
      char32_t c = 0;
      std::string_view bytes;
      // The walk seeks each place afresh from its line: the places of one list come in text
      // order, those of the next list may come before them.
      TextWalk from = walk;
      if (from.Seek(at, c, bytes)) {
        const auto count = [&] {
          if (run) return;
          if (commas) {
            place.figure += ClassOfCodePoint(c) == CharClass::Comma;
          } else {
            place.figure += !IsSpaceOrBreakCodePoint(c);
          }
        };
        count();
        CharPlace here{};
        for (std::int64_t k = 1; k < length && from.Next(c, bytes, here); ++k) {
          place.last = here;
          count();
        }
      }
      out.places.push_back(std::move(place));
    }
  }
}

// The measures' settings for the editor's; false, with error as the command line words it, when
// they are refused.
bool OptionsFor(const EditorSettings& settings, MeasureSettings& options, std::string& error) {
  std::vector<std::string> args{"--from=utf-8"};
  if (settings.style) {
    args.emplace_back("--style");
    if (settings.maxSentence) args.push_back("--max-sentence=" + *settings.maxSentence);
    if (settings.maxCommas) args.push_back("--max-commas=" + *settings.maxCommas);
    if (settings.maxKanjiRun) args.push_back("--max-kanji-run=" + *settings.maxKanjiRun);
  }
  if (!settings.checks.empty()) {
    args.emplace_back(settings.checks == "*" ? "--check" : "--check=" + settings.checks);
    // A limit goes with its rule, and is left out with a list that does not name it.
    const auto named = [&](const char* rule) {
      if (settings.checks == "*") return true;
      const std::string list = "," + settings.checks + ",";
      return list.find(std::string(",") + rule + ",") != std::string::npos;
    };
    if (settings.maxDigits && named("long-numeral")) {
      args.push_back("--max-digits=" + *settings.maxDigits);
    }
    if (settings.maxSameEndings && named("same-endings")) {
      args.push_back("--max-same-endings=" + *settings.maxSameEndings);
    }
    if (settings.endingLength && named("same-endings")) {
      args.push_back("--ending-length=" + *settings.endingLength);
    }
  }
  for (const std::string& format : settings.formats) args.push_back("--format=" + format);
  if (settings.aozora) args.emplace_back("--aozora");
  MeasureSettings read;
  if (!ReadMeasureArguments(args, read, error)) return false;
  options = read;
  return true;
}

// The places of the checks with their last characters, each `length` characters from its first,
// line breaks included, read in one walk.
void AddCheckPlaces(const std::string& text, const ChecksResult& checks, CheckRules rules,
                    MeasuredText& out) {
  const std::vector<std::size_t> lineStarts = TextWalk::LineStarts(text);
  TextWalk walk(text, lineStarts);
  std::size_t ending = 0;
  for (int r = 0; r < kCheckRules; ++r) {
    const auto rule = static_cast<CheckRule>(r);
    if (!HasRule(rules, rule)) continue;
    for (const CheckPlace& p : checks.places[static_cast<std::size_t>(r)].kept) {
      const CharPlace at{p.line, p.column};
      MeasuredPlace place{CheckRuleName(rule), at, at, p.length, ""};
      if (rule == CheckRule::SameEndings) {
        place.figure = p.detail;
        if (ending < checks.runEndings.size()) {
          place.detail = ShiftJisToUtf8(checks.runEndings[ending++]);
        }
      } else if (rule == CheckRule::MixedForms) {
        place.detail = FormPairName(static_cast<FormPair>(p.detail));
      }
      char32_t c = 0;
      std::string_view bytes;
      // The walk seeks each place afresh from its line: places of one rule overlap no other.
      TextWalk from = walk;
      if (from.Seek(at, c, bytes)) {
        CharPlace here{};
        for (std::uint32_t k = 1; k < p.length && from.Next(c, bytes, here); ++k) place.last = here;
      }
      out.places.push_back(std::move(place));
    }
  }
}

// The code point of a lone bracket's Shift_JIS code.
std::int64_t BracketCodePoint(int code) {
  switch (code) {
    case 0x8175:
      return 0x300C;  // 「
    case 0x8176:
      return 0x300D;  // 」
    case 0xA2:
      return 0xFF62;  // ｢
    default:
      return 0xFF63;  // ｣
  }
}

}  // namespace

bool CheckSettings(const EditorSettings& settings, std::string& error) {
  MeasureSettings ignored;
  if (!OptionsFor(settings, ignored, error)) return false;
  EditorSettings check = settings;
  check.style = true;  // a limit is checked as --style and --check take it
  check.checks = "*";
  return OptionsFor(check, ignored, error);
}

MeasuredText MeasureUtf8Text(const std::string& text, const EditorSettings& settings,
                             const std::string& file) {
  MeasuredText out;
  MeasureSettings measured;
  std::string error;
  if (!OptionsFor(settings, measured, error)) return out;  // CheckSettings refused them
  out.maxSentence = measured.styleLimits.sentence;
  out.maxCommas = measured.styleLimits.commas;
  out.maxKanjiRun = measured.styleLimits.kanjiRun;
  const MemoryFile memory(text);
  FileReport report = MeasureReport(measured, memory.Path());
  report.input.path = file;
  out.json = RenderJson(report);
  out.measured = report.input.result == AnalyzeOk;
  if (!out.measured) return out;

  const BracketPositions& brackets = MeasureOf<BracketsMeasure>(report)->Positions();
  for (const BracketList* list : {&brackets.unopened, &brackets.unclosed}) {
    for (const LoneBracket& b : list->All()) {
      const CharPlace at{b.at.line, b.at.column};
      out.places.push_back({"lone-bracket", at, at, BracketCodePoint(b.code), ""});
    }
  }
  if (const auto& style = MeasureOf<StyleMeasure>(report)->Result()) {
    AddStylePlaces(text, *style, out);
  }
  const ChecksMeasure& checks = *MeasureOf<ChecksMeasure>(report);
  if (checks.Result()) AddCheckPlaces(text, *checks.Result(), checks.Rules(), out);
  out.maxDigits = measured.checkLimits.digits;
  out.maxSameEndings = measured.checkLimits.sameEndings;
  out.total = report.input.stats.total;
  out.manuscriptLines = ManuscriptLinesFilled(report.input.stats);
  out.sheets = ManuscriptSheets(out.manuscriptLines);
  for (const PaperFigure& figure : MeasureOf<PapersMeasure>(report)->Figures()) {
    out.formats.push_back({PaperName(figure.format), figure.format.cells, figure.format.lines,
                           figure.format.preset, figure.count.pages});
  }
  return out;
}
