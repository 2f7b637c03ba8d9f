/*
 * Builds shell command lines for veltoma-cli and runs them, catching the output and the exit
 * status. Arguments and paths are quoted first, then RunShell reads standard output through a pipe
 * and standard error by way of a file, as popen gives one pipe only. That file is the same for
 * each run, so runs must follow one another.
 */
#include "tests/cli/cli_run.h"

#include <sys/wait.h>

#include <cstdio>

#include "tests/test_files.h"

std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

CliRun RunShell(const std::string& command) {
  const std::string errPath = TempDir() + "/stderr.txt";
  // The parentheses make the redirection cover the whole command, not just its last part.
  const std::string line = "(" + command + ") 2>" + Quote(errPath);
  FILE* pipe = popen(line.c_str(), "r");
  CliRun run{};
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  // pclose waits for the shell to end, so the file of messages is complete when it is read.
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = ReadFile(errPath);
  return run;
}

std::string CliCommand(const std::vector<std::string>& args) {
  std::string command = Quote(VELTOMA_CLI);
  for (const std::string& a : args) command += " " + Quote(a);
  return command;
}

CliRun RunCli(const std::vector<std::string>& args, const std::string& in, const std::string& out) {
  std::string command = CliCommand(args) + " <" + Quote(in);
  if (!out.empty()) command += " >" + Quote(out);
  return RunShell(command);
}
