// A text held in memory, read through TextReader::OpenSource in blocks of a chosen size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "analysis/text_reader.h"

struct MemorySource {
  std::string bytes;                 // the file's bytes
  int blockSize = kReaderBlockSize;  // the most that one read hands out
  std::size_t at = 0;                // how far the reads have come

  // A BlockReader: up to size bytes, no more than blockSize, 0 at the end.
  static int Read(void* self, unsigned char* buffer, int size) {
    auto* source = static_cast<MemorySource*>(self);
    const std::size_t n =
        std::min({source->bytes.size() - source->at, static_cast<std::size_t>(size),
                  static_cast<std::size_t>(source->blockSize)});
    std::copy_n(source->bytes.begin() + static_cast<std::ptrdiff_t>(source->at), n, buffer);
    source->at += n;
    return static_cast<int>(n);
  }
};

// Hands taker (anything with Take(bytes, count)) the text of bytes as a TextReader made for blocks
// of blockSize bytes, its source read blockSize bytes at a time, hears it: the text as the command
// line hands it to a measure.
template <class Taker>
void HearText(const std::string& bytes, int blockSize, Taker& taker) {
  MemorySource source{bytes, blockSize};
  TextReader reader(std::clamp(blockSize, kReaderBlockSize, kLargestBlockSize));
  reader.OpenSource(MemorySource::Read, &source);
  reader.HearRuns([](void* context, const unsigned char* run,
                     std::size_t count) { static_cast<Taker*>(context)->Take(run, count); },
                  &taker);
  TextRun run{};
  while (reader.NextRun(run)) {
  }
}

// The text of bytes as a TextReader of kReaderBlockSize blocks hears it, run after run: the
// bytes for a measure that takes the text as the reader forms it.
inline std::string ReaderText(const std::string& bytes) {
  struct Text {
    std::string text;
    void Take(const unsigned char* run, std::size_t count) {
      text.append(reinterpret_cast<const char*>(run), count);
    }
  } heard;
  HearText(bytes, kReaderBlockSize, heard);
  return heard.text;
}
