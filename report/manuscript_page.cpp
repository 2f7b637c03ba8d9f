#include "report/manuscript_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "report/names.h"

namespace {

// Everything of the page before the file name in its title.
//
// The sheet is an A4 landscape page: L columns of C square cells, a
// narrow blank strip between columns for notes, on manuscript paper the fold
// in the middle with its mark, a frame around the grid and the bottom margin
// for the characters that hang beyond a full line: room for three, which
// share it when there are more. The sizes that depend on the format (C, L,
// the cells that fit the page) follow these rules in a block of their own. On screen the sheets
// stand one below the other; printed, each fills a page of its own. They are printed as inline
// boxes, one to a line of the page: a block in vertical writing inside the
// horizontal page would be followed by an empty page each.
const char kPageStart[] = R"(<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<style>
:root {
  --cell: 8mm;
  --gap: 2.6mm;
  --fold: 10mm;
  --side: 40.1mm;
  --top: 20mm;
  --ink: #c4553a;
  --rule: 0.25mm solid var(--ink);
}
* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
html { background: #d9d5cc; }
body { margin: 0; }
.sheet {
  writing-mode: vertical-rl;
  position: relative;
  box-sizing: border-box;
  width: 297mm;
  height: 210mm;
  margin: 0 auto 6mm;
  padding: var(--top) var(--side) 0 0;
  overflow: hidden;
  background: #fffdf7;
  color: #1b1b1b;
  font-family: "IPAmjMincho", "IPAexMincho", "IPAMincho", "IPA明朝", "Noto Serif CJK JP",
    "Noto Serif JP", "Source Han Serif JP", "Yu Mincho", "YuMincho", "游明朝",
    "Hiragino Mincho ProN", "ヒラギノ明朝 ProN", "MS Mincho", "ＭＳ 明朝", serif;
}
.sheet::before {
  content: "";
  position: absolute;
  top: calc(var(--top) - 1.4mm);
  right: calc(var(--side) - 1.4mm);
  box-sizing: border-box;
  width: calc(var(--cols) * var(--cell) + var(--gaps) * var(--gap) + var(--fold) + 2.8mm);
  height: calc(var(--rows) * var(--cell) + 2.8mm);
  border: 0.6mm solid var(--ink);
}
.sheet::after {
  content: var(--format-name);
  position: absolute;
  bottom: 2mm;
  left: var(--side);
  writing-mode: horizontal-tb;
  font-size: 3mm;
  color: var(--ink);
}
.sheet > header {
  position: absolute;
  top: 9mm;
  left: var(--side);
  right: var(--side);
  display: flex;
  justify-content: space-between;
  writing-mode: horizontal-tb;
  font-size: 3.6mm;
  color: var(--ink);
}
.line, .spare, .fold {
  display: flex;
  flex: none;
  width: var(--cell);
  height: calc(var(--rows) * var(--cell));
  margin-left: var(--gap);
}
.cell, .spare > i {
  flex: none;
  box-sizing: border-box;
  width: var(--cell);
  height: var(--cell);
  border-right: var(--rule);
  border-bottom: var(--rule);
  border-left: var(--rule);
  font-size: calc(0.74 * var(--cell));
  font-style: normal;
  line-height: var(--cell);
  text-align: center;
  text-orientation: upright;
  white-space: pre;
}
.line { height: calc((var(--rows) + 3) * var(--cell)); }
.line > .cell:first-child, .spare > i:first-child { border-top: var(--rule); }
.cell.hang { flex: 0 1 var(--cell); min-height: 0; border: none; }
.cell.digits, .cell.pair { text-combine-upright: all; }
.cell.half {
  height: calc(var(--cell) / 2);
  font-size: calc(0.4 * var(--cell));
  line-height: calc(var(--cell) / 2);
  text-combine-upright: all;
}
.fold {
  position: relative;
  width: calc(var(--fold) - var(--gap));
  margin-left: 0;
}
.fold::before, .fold::after {
  content: "";
  position: absolute;
  left: 50%;
  transform: translateX(-50%);
  border-left: 1.6mm solid transparent;
  border-right: 1.6mm solid transparent;
}
.fold::before { top: 5mm; border-top: 2.6mm solid var(--ink); }
.fold::after { bottom: 5mm; border-bottom: 2.6mm solid var(--ink); }
@page { size: A4 landscape; margin: 0; }
@media print {
  html { background: none; }
  body { font-size: 0; line-height: 0; }
  .sheet { display: inline-block; vertical-align: top; margin: 0; }
}
)";

const char kEmptyCell[] = R"(<span class="cell"></span>)";
const char kEmptyHalfCell[] = R"(<span class="cell half"></span>)";
const char kFold[] = "<div class=\"fold\"></div>\n";
const char kGeta[] = "\xE3\x80\x93";  // 〓, for a code that is no character

// An unused column of the last sheet: the grid of cells cells without a line of text.
std::string SpareColumn(int cells) {
  std::string text = "<div class=\"spare\">";
  for (int i = 0; i < cells; ++i) text += "<i></i>";
  return text + "</div>\n";
}

// A length in millimetres, two decimals.
std::string Millimetres(double value) {
  char text[32];
  char* const end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr;
  return std::string(text, end) + "mm";
}

// The sizes of the sheets of format: as many cells as fit the A4 page, 8 mm at most (the size of
// 20 x 20), with the lines, the strips between them and the fold centred across it.
std::string FormatStyle(const Paper& format, bool fold) {
  constexpr double kPageWidth = 297;
  constexpr double kRoomDown = 185;    // below the top margin, for the cells and three hanging
  constexpr double kRoomAcross = 277;  // within 10 mm at each side
  constexpr double kGapPerCell = 2.6 / 8;
  constexpr double kFoldPerCell = 10.0 / 8;
  const int gaps = format.lines - (fold ? 2 : 1);
  double cell = std::min(8.0, kRoomDown / (format.cells + 3));
  cell =
      std::min(cell, kRoomAcross / (format.lines + kGapPerCell * gaps + (fold ? kFoldPerCell : 0)));
  cell = std::floor(cell * 100) / 100;
  const double gap = std::round(kGapPerCell * cell * 100) / 100;
  const double foldWidth = fold ? std::round(kFoldPerCell * cell * 100) / 100 : 0;
  const double side = (kPageWidth - (format.lines * cell + gaps * gap + foldWidth)) / 2;
  return ":root {\n  --rows: " + std::to_string(format.cells) +
         ";\n  --cols: " + std::to_string(format.lines) + ";\n  --gaps: " + std::to_string(gaps) +
         ";\n  --cell: " + Millimetres(cell) + ";\n  --gap: " + Millimetres(gap) +
         ";\n  --fold: " + Millimetres(foldWidth) + ";\n  --side: " + Millimetres(side) +
         ";\n  --format-name: \"" + std::to_string(format.cells) + "×" +
         std::to_string(format.lines) + "\";\n}\n";
}

// text as valid UTF-8, escaped for HTML: each byte that is not part of a UTF-8 character, and
// each character that IsUnshownCharacter names, becomes U+FFFD.
std::string HtmlText(const std::string& text) {
  static const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const Utf8Sequence s = ReadUtf8(bytes + i, text.size() - i);
    if (s.kind != Utf8Kind::Valid) {
      out += kReplacement;
      ++i;  // each byte of an ill-formed part replaced
      continue;
    }
    switch (s.codePoint) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (IsUnshownCharacter(s.codePoint)) {
          out += kReplacement;
        } else {
          out.append(text, i, static_cast<size_t>(s.length));
        }
    }
    i += static_cast<size_t>(s.length);
  }
  return out;
}

// The name shown on each sheet: the input's file name, or 標準入力 for standard input.
std::string ShownName(const std::string& input) {
  if (input == "-") return "標準入力";
  const size_t slash = input.find_last_of('/');
  return HtmlText(slash == std::string::npos ? input : input.substr(slash + 1));
}

}  // namespace

std::string PageLimitError(std::uint64_t limit, bool cut) {
  // The limit as --manuscript-limit takes it: "512 MiB", "3 KiB", "1000 bytes".
  static const char* const kUnits[] = {"GiB", "MiB", "KiB"};
  std::string size = std::to_string(limit) + (limit == 1 ? " byte" : " bytes");
  for (int u = 0; u < 3; ++u) {
    const std::uint64_t unit = std::uint64_t{1} << (10 * (3 - u));
    if (limit >= unit && limit % unit == 0) {
      size = std::to_string(limit / unit) + " " + kUnits[u];
      break;
    }
  }
  return (cut ? "the page is cut at its limit of " : "the page passes its limit of ") + size +
         (cut ? "" : " and is not written") + " (--manuscript-limit=SIZE raises it)";
}

ManuscriptPage::ManuscriptPage(std::unique_ptr<PageSink> sink) : sink_(std::move(sink)) {}

ManuscriptPage::~ManuscriptPage() { Discard(); }

bool ManuscriptPage::Open(const std::string& path, const std::string& input, const Paper& format) {
  format_ = format;
  layout_ = PaperLayout(format);
  wordProcessor_ = format.rule == PaperRule::WordProcessor;
  // Manuscript paper folds in the middle.
  foldAfter_ = wordProcessor_ || format.lines < 2 ? 0 : format.lines / 2;
  toUtf8_ = IconvConverter("UTF-8", "CP932");
  if (!toUtf8_.IsOpen()) {
    error_ = std::string("cannot convert Shift_JIS: ") + std::strerror(toUtf8_.OpenError());
    return false;
  }
  if (!sink_->Open(path)) return false;
  open_ = true;
  name_ = ShownName(input);
  Write(kPageStart);
  Write(FormatStyle(format_, foldAfter_ > 0));
  Write("</style>\n<title>");
  Write(name_);
  Write("（原稿用紙）</title>\n</head>\n<body>\n");
  BeginSheet();
  BeginLine();
  return Error().empty();
}

void ManuscriptPage::Character(int code) {
  if (!open_) return;
  const CellPlacement placement = layout_.Place(code);
  if (wordProcessor_) return WordProcessorCharacter(code, placement);
  switch (placement) {
    case CellPlacement::LineBreak:
      // A new line, whose first cell stays blank.
      EndLine();
      BeginLine();
      Write(kEmptyCell);
      ++cells_;
      return;
    case CellPlacement::NewLine:
      EndLine();
      BeginLine();
      break;
    case CellPlacement::NextCell:
      break;
    case CellPlacement::SameCell:
      // A digit after digits: into the cell they are in.
      if (!cellOpen_) break;
      Text(code);
      return;
    case CellPlacement::Hang:
      CloseCell();
      Write("<span class=\"cell hang\">");
      Text(code);
      Write("</span>");
      return;
  }
  CloseCell();
  if (IsAsciiDigit(code)) {
    Write("<span class=\"cell digits\">");
  } else {
    Write("<span class=\"cell\">");
  }
  Text(code);
  cellOpen_ = true;
  ++cells_;
}

void ManuscriptPage::WordProcessorCharacter(int code, CellPlacement placement) {
  switch (placement) {
    case CellPlacement::LineBreak:
      EndLine();
      BeginLine();
      return;
    case CellPlacement::NewLine:
      EndLine();
      BeginLine();
      break;
    case CellPlacement::Hang:
      WriteHeld();
      Write("<span class=\"cell hang\">");
      Text(code);
      Write("</span>");
      return;
    case CellPlacement::NextCell:
    case CellPlacement::SameCell:
      break;
  }
  if (code < 0x100) {  // half-width: it shares a cell with the next one when that is too
    if (heldCode_ < 0) {
      heldCode_ = code;
      return;
    }
    Write("<span class=\"cell pair\">");
    Text(heldCode_);
    Text(code);
    Write("</span>");
    heldCode_ = -1;
    cells_ += 2;
    return;
  }
  WriteHeld();
  Write("<span class=\"cell\">");
  Text(code);
  Write("</span>");
  cells_ += 2;
}

void ManuscriptPage::WriteHeld() {
  if (heldCode_ < 0) return;
  Write("<span class=\"cell half\">");
  Text(heldCode_);
  Write("</span>");
  heldCode_ = -1;
  ++cells_;
}

bool ManuscriptPage::Finish() {
  if (!open_) return Error().empty();
  EndLine();
  EndSheet();
  Write("</body>\n</html>\n");
  open_ = false;
  return sink_->Finish();
}

void ManuscriptPage::Discard() {
  if (!open_) return;
  open_ = false;
  sink_->Discard();
}

const std::string& ManuscriptPage::Error() const {
  return error_.empty() ? sink_->Error() : error_;
}

void ManuscriptPage::Write(const char* text, size_t length) {
  if (!error_.empty()) return;
  sink_->Write(text, length);
}

void ManuscriptPage::CloseCell() {
  if (!cellOpen_) return;
  Write("</span>");
  cellOpen_ = false;
}

void ManuscriptPage::BeginLine() {
  if (linesOnSheet_ == format_.lines) {
    EndSheet();
    BeginSheet();
  }
  if (foldAfter_ > 0 && linesOnSheet_ == foldAfter_) Write(kFold);
  Write("<div class=\"line\">");
  ++linesOnSheet_;
  cells_ = 0;
}

void ManuscriptPage::EndLine() {
  CloseCell();
  if (wordProcessor_) {
    // In half cells: a half-width character alone at the end leaves half a cell empty.
    WriteHeld();
    if (cells_ % 2 != 0) {
      Write(kEmptyHalfCell);
      ++cells_;
    }
    for (; cells_ < 2 * format_.cells; cells_ += 2) Write(kEmptyCell);
  }
  for (; cells_ < format_.cells && !wordProcessor_; ++cells_) Write(kEmptyCell);
  Write("</div>\n");
}

void ManuscriptPage::BeginSheet() {
  ++sheet_;
  linesOnSheet_ = 0;
  char number[24];
  char* const end = std::to_chars(number, number + sizeof number, sheet_).ptr;
  Write("<section class=\"sheet\"><header><span class=\"name\">");
  Write(name_);
  Write("</span><span class=\"number\">");
  Write(number, static_cast<size_t>(end - number));
  Write("枚目</span></header>\n");
}

void ManuscriptPage::EndSheet() {
  for (; linesOnSheet_ < format_.lines; ++linesOnSheet_) {
    if (foldAfter_ > 0 && linesOnSheet_ == foldAfter_) Write(kFold);
    Write(SpareColumn(format_.cells));
  }
  Write("</section>\n");
}

void ManuscriptPage::Text(int code) {
  // A space: the cell stays empty.
  if (code == 0x20 || code == 0x8140) return;
  // A control character: its picture.
  if (code < 0x20 || code == 0x7F) {
    const char32_t picture = code == 0x7F ? 0x2421 : 0x2400 + code;
    const char bytes[] = {static_cast<char>(0xE0 | (picture >> 12)),
                          static_cast<char>(0x80 | ((picture >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (picture & 0x3F))};
    Write(bytes, sizeof bytes);
    return;
  }
  switch (code) {
    case '<':
      return Write("&lt;");
    case '>':
      return Write("&gt;");
    case '&':
      return Write("&amp;");
    default:
      break;
  }
  char in[2];
  size_t inLength = 1;
  if (code < 0x100) {
    in[0] = static_cast<char>(code);
  } else {
    // A pair; a lead byte that ended the text, lead x 256 - 1, gives a pair that is no character.
    in[0] = static_cast<char>((code >> 8) & 0xFF);
    in[1] = static_cast<char>(code & 0xFF);
    inLength = 2;
  }
  char out[16];
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = inLength;
  size_t outLeft = sizeof out;
  if (toUtf8_.Convert(&inPtr, &inLeft, &outPtr, &outLeft) != 0 || inLeft != 0 || outPtr == out) {
    toUtf8_.Reset();
    Write(kGeta);
    return;
  }
  Write(out, static_cast<size_t>(outPtr - out));
}

void PutOnManuscriptPage(void* context, int code, CellPlacement /*placement*/) {
  static_cast<ManuscriptPage*>(context)->Character(code);
}
