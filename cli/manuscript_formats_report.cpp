/*
 * Splits comma lists into distinct formats and turns their figures into JSON or table text, both
 * in the order of the vector given. Counting happens on the way: FormatTap pulls a block from its
 * source, shows it to the counter, then returns the source's own result to the reader.
 */
#include "cli/manuscript_formats_report.h"

#include <algorithm>
#include <charconv>

#include "cli/codec.h"

namespace {

std::string Number(std::int64_t value) {
  // An int64_t takes at most 20 characters with its sign, so to_chars cannot run out of room; it
  // writes no terminator, hence the range up to ptr.
  char text[24];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

bool ParseFormatList(const std::string& list, std::vector<ManuscriptFormat>& formats,
                     std::string& bad) {
  size_t from = 0;
  for (;;) {
    const size_t comma = list.find(',', from);
    const std::string formatText =
        list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    ManuscriptFormat format;
    if (!ParseFormat(formatText, format)) {
      bad = formatText;
      // Formats read before the bad one stay in formats.
      return false;
    }
    if (std::none_of(formats.begin(), formats.end(),
                     [&](const ManuscriptFormat& named) { return SameFormat(named, format); })) {
      formats.push_back(format);
    }
    // Tested after the push, so formats can reach 101, which tells too many from exactly 100; the
    // rest of the list goes unread.
    if (comma == std::string::npos || formats.size() > kMostFormats) return true;
    // After a trailing comma from equals the list's size, and substr gives an empty last piece.
    from = comma + 1;
  }
}

nlohmann::ordered_json FormatsJson(const std::vector<FormatFigure>& figures) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const FormatFigure& figure : figures) {
    nlohmann::ordered_json one;
    one["format"] = FormatName(figure.format);
    one["rule"] = FormatRuleName(figure.format.rule);
    one["lines"] = figure.count.lines;
    one["pages"] = figure.count.pages;
    list.push_back(one);
  }
  return list;
}

std::string RenderFormats(const std::vector<FormatFigure>& figures, TableEncoding encoding) {
  std::string text;
  for (const FormatFigure& figure : figures) {
    const ManuscriptFormat& f = figure.format;
    text += Number(f.cells) + "字×" + Number(f.lines) + "行";
    text += f.rule == FormatRule::Manuscript ? " 原稿用紙: " + Number(figure.count.pages) + "枚"
                                             : ": " + Number(figure.count.pages) + "ページ";
    text += " (" + Number(figure.count.lines) + "行)\n";
  }
  return encoding == TableEncoding::Utf8 ? text : Utf8ToShiftJis(text);
}

int FormatTap::ReadBlock(void* tap, unsigned char* buffer, int size) {
  const auto& t = *static_cast<FormatTap*>(tap);
  const int count = t.read(t.source, buffer, size);
  // A negative count cast to size_t would become a huge length.
  if (count > 0) t.counter->Take(buffer, static_cast<std::size_t>(count));
  return count;
}
