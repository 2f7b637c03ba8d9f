// veltoma-cli run as a script runs it, for the tests: through the shell, with its output caught.
#pragma once

#include <string>
#include <vector>

// What one run gave.
struct CliRun {
  int status;       // the exit status, -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// arg quoted for the shell: between single quotes, each quote in it written as '\''.
std::string Quote(const std::string& arg);

// Runs a shell command line: what it writes to standard output, to standard error, its status.
CliRun RunShell(const std::string& command);

// The command line that runs veltoma-cli with args.
std::string CliCommand(const std::vector<std::string>& args);

// Runs veltoma-cli with args, standard input from in, standard output to out unless it is "".
CliRun RunCli(const std::vector<std::string>& args, const std::string& in = "/dev/null",
              const std::string& out = "");
