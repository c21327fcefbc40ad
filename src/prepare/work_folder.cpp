/*
 * Makes a uniquely named working folder inside OUTDIR and removes it again, registering each
 * folder with the stop handler while it exists and taking it off once gone or kept.
 */
#include "prepare/work_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/fail.h"
#include "common/leftovers.h"
#include "common/stop_signals.h"

WorkFolder::WorkFolder(const std::string& outDir, bool createdOutDir)
    : outDir_(outDir), createdOutDir_(createdOutDir) {
  if (createdOutDir_) removeOnStop(outDir_);
}

WorkFolder::~WorkFolder() { remove(); }

void WorkFolder::create() {
  const StopHold hold = holdStop();  // made and registered before a stop can fall between
  // Only an EEXIST failure tries another name, at most 100 times; any other error ends the loop
  // with errno left for the message.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::string name = processName(outDir_, kWorkFolderStem);
    if (mkdir(name.c_str(), 0777) == 0)
      path_ = name;
    else if (errno != EEXIST)
      break;
  }
  if (path_.empty())
    fail(outDir_, std::string("cannot create a working folder: ") + std::strerror(errno));
  removeOnStop(path_);
}

void WorkFolder::keep() {
  done_ = true;
  if (createdOutDir_) keepOnStop(outDir_);
}

void WorkFolder::remove() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  if (!done_) {
    done_ = true;
    // std::filesystem::remove deletes OUTDIR only when it is empty, and the error code swallows
    // the failure otherwise.
    if (createdOutDir_) std::filesystem::remove(outDir_, ignored);
  }
  if (!path_.empty()) keepOnStop(path_);
  if (createdOutDir_) keepOnStop(outDir_);
}

void WorkFolder::fail(const std::string& file, const std::string& condition) {
  failInput(file, condition);
}
