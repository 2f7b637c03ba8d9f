// veltoma-lsp: the language server of veltoma, over standard input and output.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "lsp/framing.h"
#include "lsp/server.h"

namespace {

const char kUsage[] =
    "Usage: veltoma-lsp\n"
    "The language server of veltoma: the Language Server Protocol over standard input and\n"
    "output, started by an editor. Each open text is measured as veltoma-cli --from=utf-8\n"
    "measures a file; docs/editors.md tells each editor's configuration.\n"
    "\n"
    "  --stdio    the same: standard input and output (some clients add it)\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 after shutdown and exit, 1 when the input ends or exit comes without\n"
    "shutdown, 2 for an unknown argument.\n";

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

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--stdio") continue;  // what some clients add: standard input and output it is
    if (arg == "--version" && argc == 2) {
      std::printf("veltoma-lsp %s\n", VELTOMA_VERSION);
      return 0;
    }
    if (arg == "--help" && argc == 2) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    std::fprintf(stderr, "veltoma-lsp: unknown argument %s\n%s", arg.c_str(), kUsage);
    return 2;
  }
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
