/*
 * Finds every place of each manuscript check by going over the whole text again for each rule, and
 * compares the outcome with a tracker's result. The characters are first split into lines; runs
 * are found within lines, while bracket regions and sentences may cross them. Most rules report in
 * text order as they are found, but mixed forms are gathered per pair and sorted afterwards.
 * Places and endings are compared in order, so the order in which they are added here is part of
 * the result.
 */
#include "tests/analysis/reference_checks.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "tests/analysis/reference_helpers.h"

namespace {

using Char = ReferenceChar;

// Lines that begin with one of these need no indent.
VELTOMA_NOT_COVERED bool Opening(int c) {
  return In(c, {0x8175, 0x8177, 0x8169, 0x8179, 0x8171, 0x8173, 0x816B, 0x816D, 0x816F, 0x8183,
                0x8167, 0x8165, 0xA2, '(', '[', '{', '<'});
}

// These matter in three rules: no 。 or 、 may stand before them, a mark before them needs no space,
// and they are left out of sentence endings.
VELTOMA_NOT_COVERED bool Closing(int c) {
  return In(c, {0x8176, 0x8178, 0x816A, 0x817A, 0x8172, 0x8174, 0x816C, 0x816E, 0x8170, 0x8184,
                0x8168, 0x8166, 0xA3, ')', ']', '}', '>'});
}

// Both widths count as blank, but the indent rule and the space after a mark accept only 0x8140.
VELTOMA_NOT_COVERED bool Space(int c) { return c == ' ' || c == 0x8140; }

// The set of a run: 1 ！？, 2 …, 3 ―, 4 。, 5 、, 6 ・, 7 ー, 8 0-9, 9 ０-９, 10 ASCII letters,
// 11 full-width letters; 0 none.
VELTOMA_NOT_COVERED int SetOf(int c) {
  // Both full-width marks share a set, so ！？ is one run of length 2. The ASCII ! and ? belong to
  // no set and therefore end such a run.
  if (c == 0x8149 || c == 0x8148) return 1;
  if (c == 0x8163) return 2;
  if (c == 0x815C) return 3;
  if (c == 0x8142) return 4;
  if (c == 0x8141) return 5;
  if (c == 0x8145) return 6;
  if (c == 0x815B) return 7;
  // The two widths of digits are separate sets, so 12 followed by full-width digits makes two
  // runs, each measured against the limit by itself.
  if (Between(c, '0', '9')) return 8;
  if (Between(c, 0x824F, 0x8258)) return 9;
  if (Between(c, 'A', 'Z') || Between(c, 'a', 'z')) return 10;
  if (Between(c, 0x8260, 0x8279) || Between(c, 0x8281, 0x829A)) return 11;
  return 0;
}

// 0 none, 1 comma, 2 terminator, as the analysis classes them.
VELTOMA_NOT_COVERED int ClassOfCode(int c) {
  if (In(c, {0x8141, 0x8143, 0xA4, ','})) return 1;
  // 」 and ｣ are terminators, but 』 (0x8178) is not, so it has class 0 and can even begin a
  // sentence; the ending drops it through Closing.
  if (In(c, {0x8142, 0x8144, 0x8148, 0x8149, 0x8176, 0xA1, 0xA3, '!', '?'})) return 2;
  return 0;
}

// detail depends on the rule: the pair number for mixed forms, the number of sentences for same
// endings, and 0 for the others.
VELTOMA_NOT_COVERED CheckPlace PlaceOf(const Char& c, std::int64_t length, std::uint32_t detail) {
  return CheckPlace{static_cast<std::uint32_t>(c.line), static_cast<std::uint32_t>(c.column),
                    static_cast<std::uint32_t>(length), detail};
}

// Turns a code back into its bytes, high byte first: 0x82A0 becomes 82 A0, while a code up to 0xFF
// stays one byte.
VELTOMA_NOT_COVERED std::string Bytes(int c) {
  std::string s;
  if (c > 0xFF || c < 0) {
    s += static_cast<char>((c >> 8) & 0xFF);
    s += static_cast<char>(c & 0xFF);
  } else {
    s += static_cast<char>(c);
  }
  return s;
}

}  // namespace

VELTOMA_NOT_COVERED ReferenceChecks ReferenceChecksOf(const std::string& fileBytes,
                                                      const CheckLimits& limits) {
  const std::vector<Char> text = ReferenceChars(fileBytes);
  const std::size_t n = text.size();
  ReferenceChecks out;
  auto& places = out.places;
  const auto put = [&](CheckRule rule, const CheckPlace& p) {
    places[static_cast<int>(rule)].push_back(p);
  };

  // The lines: [begin, end) of each, end at its line break or the text's end.
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  // i runs up to n so that a last line without a break is closed too. Nothing is added after a
  // final break: "a" and a break give only [0, 1), because at i = 2 the new begin is also 2.
  for (std::size_t b = 0, i = 0; i <= n; ++i) {
    if (i == n || text[i].code == '\n') {
      if (i < n || i > b) lines.emplace_back(b, i);
      b = i + 1;
    }
  }

  // indent
  for (const auto& [b, e] : lines) {
    bool other = false;
    for (std::size_t i = b; i < e; ++i) other = other || !Space(text[i].code);
    // other is false for an empty or blank line, so text[b] is read only where the line has a
    // character.
    if (other && text[b].code != 0x8140 && !Opening(text[b].code))
      put(CheckRule::Indent, PlaceOf(text[b], 1, 0));
  }

  // punct-before-close
  for (std::size_t i = 1; i < n; ++i) {
    // The place is that of the punctuation, not the bracket. A line break between them prevents a
    // report, as it is then the previous character.
    if (Closing(text[i].code) && In(text[i - 1].code, {0x8142, 0x8141}))
      put(CheckRule::PunctBeforeClose, PlaceOf(text[i - 1], 1, 0));
  }

  // The runs, and the uses of each form: [pair][form] -> places.
  std::array<std::array<std::vector<CheckPlace>, 2>, kFormPairs> uses;
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // [begin, end)
  for (const auto& [b, e] : lines) {
    // Stretches of set 0 are walked the same way but not kept. Stopping at e keeps a run from
    // joining its continuation on the next line.
    for (std::size_t i = b; i < e;) {
      const int set = SetOf(text[i].code);
      std::size_t j = i + 1;
      while (j < e && SetOf(text[j].code) == set) ++j;
      if (set != 0) runs.emplace_back(i, j);
      i = j;
    }
  }
  for (const auto& [b, e] : runs) {
    const int set = SetOf(text[b].code);
    const auto length = static_cast<std::int64_t>(e - b);
    const CheckPlace at = PlaceOf(text[b], length, 0);
    // e can equal n, so it is checked before text[e] is read. A mark that ends its line needs no
    // space after it.
    const bool lineGoesOn = e < n && text[e].code != '\n';
    if (set == 1 && lineGoesOn && text[e].code != 0x8140 && !Closing(text[e].code))
      put(CheckRule::SpaceAfterMark, at);
    // Pairs are the accepted form, so a run of 1 or 3 is reported and one of 2 or 4 is not.
    if (set == 2 && length % 2 == 1) put(CheckRule::OddEllipsis, at);
    if (set == 3 && length % 2 == 1) put(CheckRule::OddDash, at);
    if ((set == 4 || set == 5) && length >= 2) put(CheckRule::DoubledPunct, at);
    if (set == 6 && length >= 2) put(CheckRule::InterpunctRun, at);
    if (set == 7 && length >= 2) put(CheckRule::ChoonpuRun, at);
    if ((set == 8 || set == 9) && length > limits.digits) put(CheckRule::LongNumeral, at);
    // A whole run is one use here, so 2024 weighs as much as a single digit. The marks below are
    // counted one by one.
    if (set == 8 || set == 9) uses[0][set == 9 ? 1 : 0].push_back(PlaceOf(text[b], length, 0));
    if (set == 10 || set == 11) uses[1][set == 11 ? 1 : 0].push_back(PlaceOf(text[b], length, 1));
  }

  // minus
  const int numerals[] = {0x815A, 0x88EA, 0x93F1, 0x8E4F, 0x8E6C, 0x8CDC,
                          0x985A, 0x8EB5, 0x94AA, 0x8BE3, 0x8F5C};
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i].code != 0x817C) continue;
    bool fine = false;
    // Only the very next character can justify the mark; at the end of the text there is none, so
    // the mark is reported.
    if (i + 1 < n) {
      const int next = text[i + 1].code;
      fine = Between(next, '0', '9') || Between(next, 0x824F, 0x8258);
      for (const int k : numerals) fine = fine || next == k;
    }
    if (!fine) put(CheckRule::Minus, PlaceOf(text[i], 1, 0));
  }

  // mixed-forms: the marks, then the rarer form of each pair.
  const int marks[][3] = {{2, 0x8141, 0x8143}, {3, 0x8142, 0x8144}, {4, 0x8149, '!'},
                          {5, 0x8148, '?'},    {6, 0x8145, 0xA5},   {7, 0x815B, 0xB0},
                          {8, 0x8175, 0xA2},   {8, 0x8176, 0xA3}};
  // The first number of a row is its pair and the other two are its forms. Opening and closing
  // corner brackets share pair 8, so their uses are added together before the forms are compared.
  for (std::size_t i = 0; i < n; ++i) {
    for (const auto& m : marks) {
      for (int form = 0; form < 2; ++form) {
        if (text[i].code == m[1 + form])
          uses[m[0]][form].push_back(PlaceOf(text[i], 1, static_cast<std::uint32_t>(m[0])));
      }
    }
  }
  std::vector<CheckPlace> mixed;
  for (auto& pair : uses) {
    // On a tie the second form is taken as the rarer: with 3 uses each, the 3 of form 1 are
    // listed. If only one form occurs, the other list is empty and nothing is reported.
    const auto& rarer = pair[0].size() < pair[1].size() ? pair[0] : pair[1];
    mixed.insert(mixed.end(), rarer.begin(), rarer.end());
  }
  // The uses were gathered pair by pair, so they need sorting to stand in text order.
  std::sort(mixed.begin(), mixed.end(), [](const CheckPlace& a, const CheckPlace& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  places[static_cast<int>(CheckRule::MixedForms)] = mixed;

  // same-endings: the regions first, each from a 「 or ｢ at depth 0 to the bracket that brings
  // the depth back to 0.
  std::vector<bool> inRegion(n, false);
  {
    std::int64_t depth = 0;
    std::size_t open = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const int c = text[i].code;
      // Either width of bracket can close the other, and nesting only raises the depth. An opening
      // bracket that is never closed marks no region, and a closing one at depth 0 is ignored.
      if (c == 0x8175 || c == 0xA2) {
        if (depth == 0) open = i;
        ++depth;
      } else if ((c == 0x8176 || c == 0xA3) && depth > 0) {
        if (--depth == 0) {
          for (std::size_t j = open; j <= i; ++j) inRegion[j] = true;
        }
      }
    }
  }
  // The sentences: [begin, end], end at their terminator.
  struct Event {
    std::size_t at;      // where it happens
    bool narration;      // a narration sentence; else the run ends
    std::size_t begin;   // the sentence's first character
    std::string ending;  // its ending
  };
  std::vector<Event> events;
  {
    bool inSentence = false;
    std::size_t begin = 0;
    int prevClass = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const int c = text[i].code;
      const int cls = ClassOfCode(c);
      const bool counted = c != '\n' && !Space(c);
      // Spaces, line breaks and punctuation cannot begin a sentence, so leftover terminators after
      // one are passed over.
      if (!inSentence && counted && cls == 0) {
        inSentence = true;
        begin = i;
      }
      // A terminator directly after a comma does not end the sentence, which then runs on to a
      // later one. Since prevClass follows every character, a space between the two resets it to 0
      // and lets the terminator count.
      if (inSentence && cls == 2 && prevClass == 0) {
        bool dialogue = false;
        std::vector<int> endingChars;
        for (std::size_t j = begin; j <= i; ++j) {
          // One character inside a region is enough to make the whole sentence dialogue, which
          // then breaks a run of endings instead of joining it.
          dialogue = dialogue || inRegion[j];
          const int d = text[j].code;
          if (d != '\n' && !Space(d) && ClassOfCode(d) == 0 && !Closing(d))
            endingChars.push_back(d);
        }
        std::string ending;
        // The limit counts characters, not bytes, and a shorter sentence gives all it has. With a
        // limit of 2, 行きました。 gives した.
        const std::size_t k =
            std::min(endingChars.size(), static_cast<std::size_t>(limits.endingLength));
        for (std::size_t j = endingChars.size() - k; j < endingChars.size(); ++j)
          ending += Bytes(endingChars[j]);
        events.push_back(Event{i, !dialogue, begin, ending});
        inSentence = false;
      }
      prevClass = cls;
    }
  }
  // An empty or blank line breaks a run of endings as well. Its event stands at the end of the
  // line, so it comes before a sentence that is still open there and ends later.
  for (const auto& [b, e] : lines) {
    bool counted = false;
    for (std::size_t i = b; i < e; ++i) counted = counted || !Space(text[i].code);
    if (!counted) events.push_back(Event{e, false, 0, ""});
  }
  // Sentences and blank lines were collected in separate passes; the loop below relies on seeing
  // them in text order.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.at < b.at; });
  std::map<std::string, std::int64_t> counts;
  std::size_t from = 0;
  std::size_t last = 0;
  std::int64_t length = 0;
  std::string ending;
  // Reports the run only when it is longer than the limit: with a limit of 2, three equal endings
  // are needed. The place spans from the first sentence's first character to the last one's
  // terminator. It has to run before from, last and ending are overwritten, and runEndings grows
  // together with the places so that their indexes match.
  const auto endRun = [&] {
    if (length > limits.sameEndings) {
      put(CheckRule::SameEndings, PlaceOf(text[from], static_cast<std::int64_t>(last - from + 1),
                                          static_cast<std::uint32_t>(length)));
      out.runEndings.push_back(ending);
    }
    length = 0;
  };
  for (const Event& e : events) {
    if (!e.narration) {
      endRun();
      continue;
    }
    // Each narration sentence is counted, whether or not its run is long enough to report. The
    // ending can be empty, as for a sentence made only of a closing bracket and a terminator.
    ++counts[e.ending];
    if (length > 0 && e.ending == ending) {
      ++length;
      last = e.at;
      continue;
    }
    endRun();
    from = e.begin;
    last = e.at;
    length = 1;
    ending = e.ending;
  }
  // A run that reaches the end of the text has no later event to close it.
  endRun();
  std::vector<EndingCount> endings;
  endings.reserve(counts.size());
  for (const auto& [name, count] : counts) endings.push_back(EndingCount{name, count});
  // The map yields endings in byte order and the stable sort keeps that order among equal counts,
  // so which endings survive the cut below is well defined.
  std::stable_sort(endings.begin(), endings.end(),
                   [](const EndingCount& a, const EndingCount& b) { return a.count > b.count; });
  if (endings.size() > kEndingsListed) endings.resize(kEndingsListed);
  out.endings = endings;
  return out;
}

VELTOMA_NOT_COVERED std::string ChecksDifference(const ChecksResult& got,
                                                 const ReferenceChecks& want) {
  std::string difference;
  for (int r = 0; r < kCheckRules; ++r) {
    const CheckPlaces& places = got.places[r];
    const std::vector<CheckPlace>& expected = want.places[r];
    // The count and the kept places are both checked, as the count could be wrong while the list
    // is right. If one list is merely a prefix of the other, only the two totals are reported.
    if (places.count != static_cast<std::int64_t>(expected.size()) || places.kept != expected) {
      difference += "rule " + std::to_string(r) + ": " + std::to_string(places.count) +
                    " places against " + std::to_string(expected.size());
      for (std::size_t i = 0; i < std::min(places.kept.size(), expected.size()); ++i) {
        if (!(places.kept[i] == expected[i])) {
          const CheckPlace& a = places.kept[i];
          const CheckPlace& b = expected[i];
          difference += ", first apart at " + std::to_string(i) + ": " + std::to_string(a.line) +
                        ":" + std::to_string(a.column) + "+" + std::to_string(a.length) + "/" +
                        std::to_string(a.detail) + " against " + std::to_string(b.line) + ":" +
                        std::to_string(b.column) + "+" + std::to_string(b.length) + "/" +
                        std::to_string(b.detail);
          break;
        }
      }
      difference += "\n";
    }
  }
  if (got.runEndings != want.runEndings) difference += "the runs' endings differ\n";
  bool same = got.endings.size() == want.endings.size();
  // The loop stops as soon as same is false, so lists of different lengths are never indexed.
  for (std::size_t i = 0; same && i < got.endings.size(); ++i) {
    same = got.endings[i].ending == want.endings[i].ending &&
           got.endings[i].count == want.endings[i].count;
  }
  if (!same) difference += "the endings differ\n";
  return difference;
}
