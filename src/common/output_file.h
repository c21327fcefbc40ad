// The run's final outputs (match-score, cluster and star files) are written so that they never
// lie: into an unnamed file in the output's own folder, which takes the output's name only once
// complete (linked under a hidden name, then renamed, which also replaces an earlier file of
// that name in one step). A run that stops for any reason, or is killed, leaves no partial
// output and any earlier file of that name untouched. Where the file system has no unnamed
// files, a hidden temporary file stands in. The hidden names carry the process and the host
// (common/leftovers.h): a stop (failRun, SIGINT, SIGTERM, SIGHUP) removes them, waiting for a
// rename in progress to end; what a SIGKILL leaves, the next run removes.
#pragma once

#include <cstddef>
#include <string>

// Writes all of `size` bytes to `fd`, again after an interruption; false when a write fails or
// takes nothing (errno says why, or is 0). Takes no memory, so a stop may use it.
bool writeFully(int fd, const char* data, std::size_t size);

class OutputFile {
 public:
  // Opens the temporary file beside `name`; an existing `name` that is not a regular file (a
  // device such as /dev/null) is written directly instead. isOpen() is false when neither
  // can be opened. `synced`: commit puts the bytes on the disk (fsync) before the file takes
  // its name, so that a machine that goes down in the instant after leaves under the name the
  // whole file or the earlier one, not a file whose bytes were never written (for files that
  // other runs, on other machines too, take as they find them: the pair store's entries).
  explicit OutputFile(const std::string& name, bool synced = false);
  // Abandons a file that was not committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  // Appends `size` bytes; false once a write has failed (later writes are skipped).
  bool write(const char* data, std::size_t size);
  // Closes the file and gives it its name. False when a write, the close or the rename failed;
  // the temporary file is then removed and nothing new carries the name.
  bool commit();
  // Closes and removes the temporary file.
  void abandon();

 private:
  std::string name_;
  std::string temp_;      // the hidden temporary name, when there is one
  bool unnamed_ = false;  // the file has no name yet
  bool synced_ = false;
  int fd_ = -1;
  bool failed_ = false;
};

// Stops the run because the output `name` cannot be opened ("Error opening file: <name>").
[[noreturn]] void failOpeningOutput(const std::string& name);

// Why `name` could not be written as an output, or "" when it can: its folder must exist and
// take new files, and the name must fit the file system. Creates and removes one temporary
// file. Run before any long work, so a run does not compute for hours to fail at the end.
std::string outputProblem(const std::string& name);

// The folder that holds the output `name` and its temporary names: "." for a bare file name.
std::string outputFolder(const std::string& name);

// Whether the output `name` is written in place, without temporary names: an existing file that
// is not a regular file (a device such as /dev/null, a pipe).
bool writtenInPlace(const std::string& name);

// Whether a new file can be created in `folder`: 0, or the error number of the failed attempt.
// Creates and removes one hidden file.
int creationError(const std::string& folder);
