#include "lsp/measure_join.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "analysis/manuscript_formats.h"
#include "analysis/shift_jis_chars.h"
#include "analysis/style_stats.h"
#include "cli/cli_report.h"
#include "cli/codec.h"
#include "cli/measure.h"
#include "cli/sheets_and_brackets.h"

namespace {

// The text in an anonymous file in memory, which MeasureFile reads as it reads any file.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& text) : fd_(memfd_create("veltoma-lsp", MFD_CLOEXEC)) {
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
    if (fd_ >= 0) close(fd_);
  }
  // A path that opens the file anew, from its start.
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

// Walks a Shift_JIS text as the analysis reads it: 0x0D left out, the text ended by 0x1A, a lead
// byte and the byte after it one character; each character with its place.
class ShiftJisWalk {
 public:
  explicit ShiftJisWalk(const std::string& bytes) : bytes_(bytes) {}

  // The next character's code, its place in at; false at the end of the text.
  bool Next(int& code, CharPlace& at) {
    while (pos_ < bytes_.size() && bytes_[pos_] == '\x0D') ++pos_;
    if (pos_ >= bytes_.size() || bytes_[pos_] == '\x1A') return false;
    int c = static_cast<unsigned char>(bytes_[pos_++]);
    if (IsLeadByte(c) && pos_ < bytes_.size()) {
      c = c * 256 + static_cast<unsigned char>(bytes_[pos_++]);
    }
    at = place_;
    if (c == kLineBreak) {
      ++place_.line;
      place_.column = 1;
    } else {
      ++place_.column;
    }
    code = c;
    return true;
  }

  // The place of the next character.
  CharPlace Here() const { return place_; }

 private:
  const std::string& bytes_;
  std::size_t pos_ = 0;
  CharPlace place_{1, 1};
};

bool Before(const CharPlace& a, const CharPlace& b) {
  return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// Moves walk on to the character at `at`; false when the text ends first.
bool SeekTo(ShiftJisWalk& walk, const CharPlace& at, int& code) {
  CharPlace here{};
  while (walk.Next(code, here)) {
    if (!Before(here, at)) return true;
  }
  return false;
}

// The sentence that begins at the walk's last character (code first): its last character, its
// counted characters and its commas, by the rules the style counts them with.
struct SentenceExtent {
  CharPlace last{0, 0};
  std::int64_t length = 0;
  std::int64_t commas = 0;
};

SentenceExtent SentenceFrom(ShiftJisWalk walk, int first, CharPlace at) {
  SentenceExtent s;
  s.last = at;
  s.length = 1;
  CharClass prev = ClassOf(first);
  int c = 0;
  CharPlace here{};
  while (walk.Next(c, here)) {
    const CharClass cls = ClassOf(c);
    if (!IsSpaceOrBreak(c)) ++s.length;
    if (cls == CharClass::Comma) ++s.commas;
    if (cls == CharClass::Terminator && prev == CharClass::None) {
      s.last = here;
      return s;
    }
    prev = cls;
  }
  return s;
}

// The kanji run that begins at the walk's last character: its last character and its length.
std::pair<CharPlace, std::int64_t> KanjiRunFrom(ShiftJisWalk walk, CharPlace at) {
  std::int64_t length = 1;
  CharPlace last = at;
  int c = 0;
  CharPlace here{};
  while (walk.Next(c, here) && RunKindOf(c, RunKind::Kanji) == RunKind::Kanji) {
    ++length;
    last = here;
  }
  return {last, length};
}

// The places of the style with their extents, found in the text's Shift_JIS form.
void AddStylePlaces(const std::string& text, const StyleResult& style, MeasuredText& out) {
  if (style.longSentences.kept.empty() && style.commaHeavy.kept.empty() &&
      style.longKanjiRuns.kept.empty()) {
    return;
  }
  const std::string bytes = Utf8ToShiftJis(text);
  // Sentences never overlap, so the long and the comma-heavy ones are found in one walk.
  std::vector<StylePlace> starts = style.longSentences.kept;
  starts.insert(starts.end(), style.commaHeavy.kept.begin(), style.commaHeavy.kept.end());
  std::sort(starts.begin(), starts.end(), [](const StylePlace& a, const StylePlace& b) {
    return a.line < b.line || (a.line == b.line && a.column < b.column);
  });
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::vector<std::pair<StylePlace, SentenceExtent>> sentences;
  {
    ShiftJisWalk walk(bytes);
    for (const StylePlace& start : starts) {
      const CharPlace at{start.line, start.column};
      int c = 0;
      if (!SeekTo(walk, at, c)) break;
      sentences.emplace_back(start, SentenceFrom(walk, c, at));
    }
  }
  const auto extentOf = [&](const StylePlace& at) {
    const auto found = std::lower_bound(
        sentences.begin(), sentences.end(), at, [](const auto& entry, const StylePlace& p) {
          return entry.first.line < p.line ||
                 (entry.first.line == p.line && entry.first.column < p.column);
        });
    return found != sentences.end() && found->first == at ? found->second : SentenceExtent{};
  };
  for (const StylePlace& at : style.longSentences.kept) {
    const SentenceExtent s = extentOf(at);
    out.places.push_back({"long-sentence", {at.line, at.column}, s.last, s.length});
  }
  for (const StylePlace& at : style.commaHeavy.kept) {
    const SentenceExtent s = extentOf(at);
    out.places.push_back({"comma-heavy", {at.line, at.column}, s.last, s.commas});
  }
  ShiftJisWalk walk(bytes);
  for (const StylePlace& start : style.longKanjiRuns.kept) {
    const CharPlace at{start.line, start.column};
    int c = 0;
    if (!SeekTo(walk, at, c)) break;
    const auto [last, length] = KanjiRunFrom(walk, at);
    out.places.push_back({"kanji-run", at, last, length});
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

MeasuredText MeasureUtf8Text(const std::string& text, const CliOptions& options,
                             const std::string& file) {
  MeasuredText out;
  CliOptions measured = options;
  measured.from = InputEncoding::Utf8;
  measured.manuscriptPage.clear();
  const MemoryFile memory(text);
  FileReport report = MeasureFile(measured, memory.Path());
  report.path = file;
  out.json = RenderJson(report);
  out.measured = report.result == AnalyzeOk;
  if (!out.measured) return out;

  for (const BracketList* list : {&report.brackets.unopened, &report.brackets.unclosed}) {
    for (const LoneBracket& b : list->All()) {
      const CharPlace at{b.at.line, b.at.column};
      out.places.push_back({"lone-bracket", at, at, BracketCodePoint(b.code)});
    }
  }
  if (report.style) AddStylePlaces(text, *report.style, out);
  out.total = report.stats.total;
  out.sheets = ManuscriptSheets(report.stats);
  out.manuscriptLines = ManuscriptLinesUsed(report.stats);
  for (const FormatFigure& figure : report.formats) {
    out.formats.push_back({FormatName(figure.format), figure.format.cells, figure.format.lines,
                           figure.format.preset, figure.count.pages});
  }
  return out;
}
