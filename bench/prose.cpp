// The vocabulary is written in UTF-8; each finished chunk of prose is
// converted to Shift_JIS (code page 932) with iconv before it is written.
#include "bench/prose.h"

#include <iconv.h>

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <string>

namespace {

const char* const kKanjiNouns[] = {
    "今日",   "明日",   "昨日", "学校", "先生", "友達", "電車", "時間", "世界", "天気", "手紙",
    "部屋",   "窓",     "雨",   "山",   "川",   "海",   "町",   "駅",   "本",   "机",   "夜",
    "朝",     "声",     "顔",   "目",   "手",   "心",   "話",   "道",   "家",   "空",   "花",
    "猫",     "犬",     "仕事", "会社", "新聞", "写真", "料理", "季節", "記憶", "意味", "問題",
    "自分",   "彼",     "彼女", "私",   "子供", "母",   "父",   "兄",   "姉",   "弟",   "妹",
    "古本屋", "図書館", "夕方", "約束", "返事", "理由", "景色", "台所", "庭",   "坂道", "病院",
    "休日",   "音楽",   "風",   "光",   "影",   "言葉", "名前", "昔",   "近所", "隣人", "旅",
};

const char* const kKatakanaNouns[] = {
    "コーヒー",   "テレビ",   "ノート",   "ドア",   "ガラス", "ラジオ", "バス",     "ホテル",
    "カメラ",     "ピアノ",   "ニュース", "メール", "パン",   "ベンチ", "タクシー", "エレベーター",
    "レストラン", "ポケット", "カーテン", "ボタン", "スープ", "ページ", "ベランダ", "ストーブ",
};

const char* const kAsciiWords[] = {"PC", "CD", "OK", "SNS", "Web", "DNA", "BGM", "TV", "URL"};

const char* const kCounters[] = {"時", "人", "年", "月", "日", "分", "冊", "回", "度", "本", "階"};

const char* const kParticles[] = {"は", "が",   "を",   "に",   "で",   "と",   "の",    "へ",
                                  "も", "から", "まで", "より", "には", "では", "の中で"};

const char* const kAdjectives[] = {"古い", "新しい", "静かな", "小さな",   "大きな", "白い",
                                   "長い", "暗い",   "冷たい", "懐かしい", "遠い",   "赤い"};

const char* const kLinks[] = {"歩いて", "見て",   "書いて", "読んで", "思って", "待って",
                              "開けて", "帰って", "笑って", "考えて", "聞いて", "座って"};

const char* const kPredicates[] = {
    "歩いた",       "見ていた",   "書いている", "読んだ",       "思った",     "言った",
    "待っていた",   "開けた",     "帰ってきた", "笑った",       "考えていた", "知らなかった",
    "忘れていた",   "降っていた", "静かだった", "美しかった",   "遠かった",   "来ない",
    "行きます",     "ありました", "なかった",   "ことにした",   "始まった",   "見えた",
    "聞こえてくる", "残っている", "のだろう",   "かもしれない",
};

const char* const kAdverbs[] = {"そして",     "しかし", "けれども", "それから", "ふと",
                                "やがて",     "まだ",   "もう",     "少し",     "ずっと",
                                "ゆっくりと", "すぐに", "たぶん"};

const char* const kSpeechVerbs[] = {"言った", "答えた", "笑った", "つぶやいた", "たずねた"};

// A fixed pseudo-random sequence (SplitMix64): the same numbers on every platform.
class Sequence {
 public:
  explicit Sequence(std::uint64_t seed) : state_(seed) {}

  // A number from 0 to n - 1.
  int Below(int n) { return static_cast<int>(NextValue() % static_cast<std::uint64_t>(n)); }

  // True in percent of the calls out of 100.
  bool Chance(int percent) { return Below(100) < percent; }

  // One of the words, each as likely as the others.
  template <std::size_t N>
  const char* Pick(const char* const (&words)[N]) {
    return words[Below(static_cast<int>(N))];
  }

 private:
  std::uint64_t NextValue() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  std::uint64_t state_;
};

// A number in ASCII digits, or now and then in full-width ones.
void AppendNumber(Sequence& seq, std::string& out) {
  const int value = seq.Chance(20) ? 1900 + seq.Below(130) : 1 + seq.Below(60);
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  if (!seq.Chance(10)) {
    out.append(digits, end);
    return;
  }
  static const char* const kFullWidth[] = {"０", "１", "２", "３", "４",
                                           "５", "６", "７", "８", "９"};
  for (const char* d = digits; d < end; ++d) out += kFullWidth[*d - '0'];
}

// Something a clause is about: mostly a kanji word, else katakana, ASCII, a number or a title.
void AppendNoun(Sequence& seq, std::string& out) {
  const int kind = seq.Below(100);
  if (kind < 68) {
    if (seq.Chance(25)) out += seq.Pick(kAdjectives);
    out += seq.Pick(kKanjiNouns);
  } else if (kind < 88) {
    out += seq.Pick(kKatakanaNouns);
  } else if (kind < 93) {
    out += seq.Pick(kAsciiWords);
  } else if (kind < 98) {
    AppendNumber(seq, out);
    out += seq.Pick(kCounters);
  } else {
    out += "『";
    out += seq.Pick(kKanjiNouns);
    out += seq.Pick(kParticles);
    out += seq.Pick(kKanjiNouns);
    out += "』";
  }
}

// One sentence; its terminator is left off when terminate is false.
void AppendSentence(Sequence& seq, std::string& out, bool terminate) {
  if (seq.Chance(15)) {
    out += seq.Pick(kAdverbs);
    out += "、";
  }
  const int clauses = 1 + seq.Below(3);
  for (int i = 0; i < clauses; ++i) {
    AppendNoun(seq, out);
    out += seq.Pick(kParticles);
    if (seq.Chance(30)) {
      AppendNoun(seq, out);
      out += seq.Pick(kParticles);
    }
    if (i + 1 < clauses) {
      out += seq.Pick(kLinks);
      out += "、";
    }
  }
  if (seq.Chance(20)) out += seq.Pick(kAdverbs);
  out += seq.Pick(kPredicates);
  if (!terminate) return;
  const int mark = seq.Below(100);
  out += mark < 92 ? "。" : mark < 97 ? "？" : "！";
}

// One paragraph with its CR LF: narration opened by an ideographic space, or a line of dialogue.
void AppendParagraph(Sequence& seq, std::string& out) {
  if (seq.Chance(30)) {
    out += "「";
    const int sentences = 1 + seq.Below(2);
    for (int i = 0; i < sentences; ++i)
      AppendSentence(seq, out, i + 1 < sentences || seq.Chance(40));
    out += "」";
    if (seq.Chance(40)) {
      out += "と";
      out += seq.Pick(kKanjiNouns);
      out += "は";
      out += seq.Pick(kSpeechVerbs);
      out += "。";
    }
  } else {
    out += "　";
    const int sentences = 2 + seq.Below(4);
    for (int i = 0; i < sentences; ++i) AppendSentence(seq, out, true);
  }
  out += "\r\n";
  if (seq.Chance(5)) out += "\r\n";  // a blank line between scenes
}

// The code page 932 bytes of utf8 by cd, appended to out; false when they cannot be converted.
bool AppendShiftJis(iconv_t cd, const std::string& utf8, std::string& out) {
  std::string in = utf8;
  const std::size_t start = out.size();
  out.resize(start + in.size());  // Shift_JIS is never longer than UTF-8 here
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = out.data() + start;
  std::size_t toLeft = in.size();
  const std::size_t done = iconv(cd, &from, &fromLeft, &to, &toLeft);
  out.resize(out.size() - toLeft);
  return done != static_cast<std::size_t>(-1) && fromLeft == 0;
}

}  // namespace

bool WriteProseFile(const char* path, std::int64_t minBytes) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    iconv_close(cd);
    return false;
  }
  Sequence seq(20261222);
  std::string chunk;
  constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
  chunk.reserve(kChunkBytes + 4096);
  std::int64_t written = 0;
  bool ok = true;
  while (ok && written < minBytes) {
    std::string paragraph;
    AppendParagraph(seq, paragraph);
    ok = AppendShiftJis(cd, paragraph, chunk);
    if (ok && (chunk.size() >= kChunkBytes ||
               written + static_cast<std::int64_t>(chunk.size()) >= minBytes)) {
      ok = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
      written += static_cast<std::int64_t>(chunk.size());
      chunk.clear();
    }
  }
  iconv_close(cd);
  return std::fclose(file) == 0 && ok;
}
