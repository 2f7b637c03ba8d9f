// One input through the whole analysis: read, decoded, filtered and analysed, with the measures
// that ask for it following the same read.
//
// MeasureFile builds the chain of block sources for the options: the decoder, then with
// --aozora a first reader whose text the markup filter strips, and last the reader that the
// analysis reads, which tells each measure that asked for the text the text as it forms it. A
// measure that asks for the brackets or the characters hears them from the analysis's observer,
// the brackets at their places in the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/text_stats.h"
#include "measure/aozora.h"
#include "measure/codec.h"
#include "measure/failure.h"

// The size of the blocks that the command line reads: large enough that the system calls cost
// little, small enough that a block stays in the processor's cache while the analysis and the
// taps read it (256 KiB blocks were a third slower than these on literature and English).
constexpr int kCliBlockSize = 64 * 1024;

// How an input is read.
struct MeasureOptions {
  InputEncoding from = InputEncoding::Auto;  // --from=: detected, or as named
  bool aozora = false;                       // --aozora: Aozora Bunko markup taken out first
};

// What the read of one input gives every measure: how it ended, its tallies and its decoding.
struct MeasuredInput {
  std::string path;                  // the name as given; "-" for standard input
  AnalyzeResult result = AnalyzeOk;  // the analysis's result
  Failure failure;    // why the input could not be analysed; kind None after AnalyzeOk
  TextStats stats{};  // the tallies; complete only after AnalyzeOk
  InputEncoding encoding = InputEncoding::ShiftJis;  // how the input was read
  std::int64_t unmappable = 0;  // characters without a Shift_JIS form or ill formed: each a 〓
  TextPosition firstUnmappable{0, 0};  // where the first of them stands; {0, 0} when none
  InputEncoding utf16Guess = InputEncoding::Auto;  // Utf16Le or Utf16Be when it looks like that
};

class MeasureRun;

// A measure's part in the read of one input. Each asks in Attach for what it follows and hears
// it while the analysis reads; Finish tells it how the read ended.
class Measurer {
 public:
  Measurer() = default;
  Measurer(const Measurer&) = delete;
  Measurer& operator=(const Measurer&) = delete;
  virtual ~Measurer() = default;

  // Before the read: asks run for the text, the brackets or the characters.
  virtual void Attach(MeasureRun& run);

  // For a measure of TakeText: the next run of the text as the reader forms it (after the markup
  // filter), without 0x0D, ending before the first 0x1A, and of whole characters (only the text's
  // last run may end in a lead byte without its second byte); a block's text at a time.
  virtual void Take(const unsigned char* bytes, std::size_t count);

  // The next corner bracket of the text (「 ｢ 」 or ｣) at its place in the file.
  virtual void Bracket(int code, TextPosition at);

  // The next character of the text, with where it went on manuscript paper.
  virtual void Character(int code, CellPlacement placement);

  // The read has ended, in full when input.result is AnalyzeOk. Called for every input, also
  // for one that could not be opened (then without Attach).
  virtual void Finish(const MeasuredInput& input);
};

// The read of one input as the measures attach to it.
class MeasureRun {
 public:
  // A run over the input at path, with the markup filter when there is one.
  MeasureRun(const std::string& path, AozoraFilter* aozora) : path_(path), aozora_(aozora) {}

  // Hands measure the text as the reader forms it, run by run (its Take).
  void TakeText(Measurer& measure) { text_.push_back(&measure); }

  // Tells measure every corner bracket.
  void HearBrackets(Measurer& measure) { brackets_.push_back(&measure); }

  // Tells measure every character; every character then takes the analysis's general path.
  void HearCharacters(Measurer& measure) { characters_.push_back(&measure); }

  // With --aozora, the markup filter, which knows the places in the file; else null.
  AozoraFilter* Aozora() const { return aozora_; }

  // The input, as named.
  const std::string& Path() const { return path_; }

  // The measures that take the text, the brackets and the characters, in the order asked.
  const std::vector<Measurer*>& TextTakers() const { return text_; }
  const std::vector<Measurer*>& BracketHearers() const { return brackets_; }
  const std::vector<Measurer*>& CharacterHearers() const { return characters_; }

 private:
  const std::string& path_;
  AozoraFilter* aozora_;
  std::vector<Measurer*> text_;
  std::vector<Measurer*> brackets_;
  std::vector<Measurer*> characters_;
};

// Measures the input at path ("-" for standard input) as options ask, with measures following
// the read in their order; every byte read of it is added to bytesRead as it is read, when
// given. Every measure's Finish is called before it returns.
MeasuredInput MeasureFile(const MeasureOptions& options, const std::string& path,
                          const std::vector<Measurer*>& measures,
                          std::atomic<std::int64_t>* bytesRead = nullptr);
