// veltoma-lsp: the language server of veltoma, over standard input and output.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "lsp/framing.h"
#include "lsp/server.h"

namespace {

// Writes all of text to standard output; false when the output is gone.
bool WriteAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);  // a client gone shows as a failed write
  bool outputGone = false;
  Server server([&](const std::string& body) {
    if (outputGone) return;
    outputGone = !WriteAll("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  });
  FrameReader reader;
  std::string chunk(std::size_t{64} * 1024, '\0');
  Frame frame;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 1;  // the input ended, or failed, without exit
    reader.Feed(chunk.data(), static_cast<std::size_t>(n));
    while (reader.Next(frame)) {
      if (frame.ok) {
        server.Handle(frame.body);
        std::string().swap(frame.body);  // a large body's room is not kept
        if (server.Exited()) return server.ExitStatus();
      } else {
        server.InputError(frame.error);
      }
    }
  }
}
