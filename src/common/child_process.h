// Other programs run as child processes: started directly from an argument vector (never
// through a shell, so no identifier or file name is ever read as a command), with no standard
// input, no blocked signal and the stop signals at their default disposition, each in a
// process group of its own; registered with the stop of the run (common/stop_signals.h), which
// ends the child and everything it started, and waited for.
#pragma once

#include <string>
#include <vector>

// How a child process ended.
struct ChildOutcome {
  int startError = 0;  // errno when the program could not be started, else 0
  bool exited = false;
  int exitStatus = 0;  // when exited
  int signal = 0;      // when killed by a signal
  bool succeeded() const { return startError == 0 && exited && exitStatus == 0; }
};

// "exit status 3", "killed by signal 9 (Killed)" or "could not be started (No such file or
// directory)".
std::string outcomeText(const ChildOutcome& outcome);

// Runs argv[0] with the arguments argv[1...], its standard output going to `outFd` and its
// standard error to `errFd` (the same descriptor may stand for both), and waits for it to end.
ChildOutcome runProgram(const std::vector<std::string>& argv, int outFd, int errFd);

// Runs argv as runProgram does with both output streams read into `output` (the first 64 KiB
// kept), for programs that print a short answer such as their version.
ChildOutcome runProgramForOutput(const std::vector<std::string>& argv, std::string& output);

// The path of the executable `name` in the folders of PATH (an empty entry meaning the current
// folder), or "" when none holds one. A name holding a '/' is checked as it stands.
std::string findProgram(const std::string& name);

// Whether `path` is a regular file this process may execute.
bool isExecutableFile(const std::string& path);
