// Hidden files and folders that a process makes while it writes, named for the process that
// made them: "<stem><pid>-<n>-<host>" (stem ".tandrel-" for an output's temporary name,
// ".tandrel-prepare-" for tandrel-prepare's working folder; n counts the names the process
// made; host is this machine's name). A stop by SIGINT, SIGTERM or SIGHUP removes them
// (common/stop_signals.h); a SIGKILL, a power cut or a crash cannot, so the next run removes
// those whose process has ended. Names of another host are left alone: in a folder that several
// machines share, another host's process number says nothing here.
#pragma once

#include <string>
#include <vector>

constexpr const char* kOutputStem = ".tandrel-";
constexpr const char* kWorkFolderStem = ".tandrel-prepare-";

// The host part of the names: this machine's name with every byte but a letter, a digit, '.' and
// '-' written '_' (at most 64 bytes).
const std::string& hostTag();

// A fresh name "<folder>/<stem><pid>-<n>-<host>" of this process (n counts up on every call, in
// every thread).
std::string processName(const std::string& folder, const char* stem);

// Whose a hidden name is.
enum class NameOwner {
  ended,    // a process of this host that has ended (or an earlier process that had this
            // process's number: call before this process makes names of its own in the folder)
  running,  // a process of this host that is still running
  unknown,  // a process of another host, or a name that does not say
};

struct HiddenName {
  std::string path;
  long pid = 0;
  std::string host;
  NameOwner owner = NameOwner::unknown;
};

// The names in `folder` that begin with `stem` and carry a process number. With the output stem,
// names of the older form "<stem><pid>-<n>", without a host, count as ended once they are a
// minute old: they named a finished file only for the instant before its rename.
std::vector<HiddenName> hiddenNamesIn(const std::string& folder, const char* stem);

// Removes the names of ended processes in `folder` (a folder with everything in it) and writes
// "Note: removed <path>, left by a stopped run (process <pid>)" for each to standard error.
// Returns the names it removed.
std::vector<std::string> removeLeftovers(const std::string& folder, const char* stem);
