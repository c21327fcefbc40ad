#include "common/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/fail.h"
#include "common/leftovers.h"
#include "common/stop_signals.h"
#include "common/test_pause.h"

namespace {
// Files are created with the permissions a plain fopen would give them.
mode_t creationMode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

std::string folderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string baseOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Creates a new empty file in `folder` under a fresh hidden name of this process; fd < 0 (errno
// set) when the folder does not take one. Call under holdStop(), with the name registered
// before the hold ends, so that a stop removes it.
int makeTemporary(const std::string& folder, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = processName(folder, kOutputStem);
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the unnamed file `fd` (opened with O_TMPFILE) the name `path`.
bool linkUnnamed(int fd, const std::string& path) {
  if (linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
  // Without the privilege for the call above, the link goes through the descriptor's path.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Links the unnamed file under a fresh hidden name in `folder` (which the caller then renames);
// false when no name can be made.
bool linkHidden(int fd, const std::string& folder, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = processName(folder, kOutputStem);
    if (linkUnnamed(fd, path)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

bool existsAsNonRegular(const std::string& name) {
  struct stat info {};
  return stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}
}  // namespace

OutputFile::OutputFile(const std::string& name, bool synced) : name_(name), synced_(synced) {
  if (existsAsNonRegular(name)) {
    fd_ = open(name.c_str(), O_WRONLY | O_CLOEXEC);
    return;
  }
  // An unnamed file vanishes even when the process is killed; where the file system has none,
  // a hidden temporary file does (registered, so a stop of the run removes it).
  fd_ = open(folderOf(name).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    unnamed_ = true;
    return;
  }
  const StopHold hold = holdStop();
  fd_ = makeTemporary(folderOf(name), temp_);
  if (fd_ < 0) {
    temp_.clear();
    return;
  }
  beginOutput(temp_);
  fchmod(fd_, creationMode());
}

OutputFile::~OutputFile() { abandon(); }

bool writeFully(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = 0;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool OutputFile::write(const char* data, std::size_t size) {
  if (!failed_ && !writeFully(fd_, data, size)) failed_ = true;
  return !failed_;
}

bool OutputFile::commit() {
  if (fd_ < 0) return false;
  bool complete = !failed_;
  // Before the hold: a stop need not wait for the disk.
  if (complete && synced_ && (unnamed_ || !temp_.empty())) complete = fsync(fd_) == 0;
  // A stop waits until the file has its name or is gone, so the hidden name is never left
  // behind by one (a SIGKILL can leave it: the next run removes it, common/leftovers.h).
  const StopHold hold = holdStop();
  if (unnamed_) {
    // The hidden name exists only for the instant before the rename.
    if (complete) complete = linkHidden(fd_, folderOf(name_), temp_);
    if (complete) beginOutput(temp_);
    unnamed_ = false;
  }
  complete = close(fd_) == 0 && complete;
  fd_ = -1;
  if (temp_.empty()) return complete;
  if (complete) pauseForTest("rename", name_);
  if (complete) complete = std::rename(temp_.c_str(), name_.c_str()) == 0;
  if (!complete) std::remove(temp_.c_str());
  endOutput(temp_);
  temp_.clear();
  return complete;
}

void OutputFile::abandon() {
  const StopHold hold = holdStop();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (temp_.empty()) return;
  std::remove(temp_.c_str());
  endOutput(temp_);
  temp_.clear();
}

std::string outputProblem(const std::string& name) {
  struct stat info {};
  if (stat(name.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return "is a directory";
    if (!S_ISREG(info.st_mode))
      return access(name.c_str(), W_OK) == 0
                 ? ""
                 : std::string("cannot be written (") + std::strerror(errno) + ")";
  }
  const std::string folder = folderOf(name);
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (baseOf(name).empty()) return "names no file";
  if (longest > 0 && baseOf(name).size() > static_cast<std::size_t>(longest))
    return "cannot be created (" + std::string(std::strerror(ENAMETOOLONG)) + ")";
  if (name.size() >= PATH_MAX)
    return "cannot be created (" + std::string(std::strerror(ENAMETOOLONG)) + ")";
  const int error = creationError(folder);
  if (error != 0) return "cannot be created in " + folder + " (" + std::strerror(error) + ")";
  return "";
}

std::string outputFolder(const std::string& name) { return folderOf(name); }

bool writtenInPlace(const std::string& name) { return existsAsNonRegular(name); }

int creationError(const std::string& folder) {
  const StopHold hold = holdStop();
  std::string temp;
  const int fd = makeTemporary(folder, temp);
  if (fd < 0) return errno;
  close(fd);
  std::remove(temp.c_str());
  return 0;
}

void failOpeningOutput(const std::string& name) { failRun("Error opening file: " + name + "\n"); }
