// A libFuzzer target of the language server's input: arbitrary bytes as what a client writes,
// cut into pieces whose sizes the input chooses, through the frame reader and then the server,
// with every message it would write thrown away. Whatever the bytes, neither may crash, leak or
// loop: the reader hands out each body or error once, the server answers each as it comes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lsp/framing.h"
#include "lsp/server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte sets the pieces' size, 1 to 256 bytes, so that frames are cut anywhere.
  if (size == 0) return 0;
  const std::size_t piece = std::size_t{data[0]} + 1;
  ++data;
  --size;
  std::size_t written = 0;
  Server server([&](const std::string& body) { written += body.size(); });
  // Every input first initializes the server, so that the documents' messages are reached.
  const std::string init =
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{)"
      R"("general":{"positionEncodings":["utf-8"]}}}})";
  server.Handle(init);
  FrameReader reader;
  Frame frame;
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t n = size - at < piece ? size - at : piece;
    reader.Feed(reinterpret_cast<const char*>(data + at), n);
    while (reader.Next(frame)) {
      if (frame.ok) {
        server.Handle(frame.body);
        if (server.Exited()) return 0;
      } else {
        server.InputError(frame.error);
      }
    }
  }
  return 0;
}
