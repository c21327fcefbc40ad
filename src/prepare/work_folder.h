// tandrel-prepare's hidden working folder inside OUTDIR (named for its process,
// common/leftovers.h), where the data folder is built before it is moved into place and where
// the sequence search keeps its databases and outputs. It is removed when the work is done, by
// a stop of the run (registered with common/stop_signals.h, as is an OUTDIR the run created)
// or, when the run ends otherwise (an exception), by the destructor.
#pragma once

#include <string>

class WorkFolder {
 public:
  // A folder to be made inside `outDir`; with `createdOutDir`, this run made `outDir`, which
  // then goes too if the work does not complete.
  WorkFolder(const std::string& outDir, bool createdOutDir);
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // Makes the folder; stops the run when it cannot.
  void create();
  const std::string& path() const { return path_; }
  // The new files are in place: a stop from here on leaves OUTDIR as it is (the working
  // folder, which now holds only what is left to remove, still goes).
  void keep();
  // Removes the folder (and OUTDIR, unless kept, when this run made it).
  void remove();

  // A stop removes the registered folders: failInput ends the process without running
  // destructors.
  [[noreturn]] void fail(const std::string& file, const std::string& condition);

 private:
  std::string outDir_, path_;
  bool createdOutDir_;
  bool done_ = false;
};
