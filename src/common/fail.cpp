#include "common/fail.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <vector>

#include "common/ranks.h"
#include "common/stop_signals.h"

namespace {
std::mutex outputLock;
std::string runStage = "starting";
std::vector<std::string> openOutputs;
StopHandler stopHandler = nullptr;
}  // namespace

void failInput(const std::string& file, const std::string& condition) {
  failRun("Error: " + file + ": " + condition + "\n");
}

namespace {
// Removes the outputs still being written; call with outputLock held. Only C strings: there
// may be no memory for anything else.
void removeOpenOutputs() {
  for (const std::string& file : openOutputs) std::remove(file.c_str());
}
}  // namespace

void failRun(const std::string& message) {
  std::fflush(stdout);
  const std::string shown = beginStopMessage() + message;
  std::cerr.write(shown.data(), static_cast<std::streamsize>(shown.size()));
  std::cerr.flush();
  if (stopHandler) stopHandler(message);
  cleanUpForStop();
  endProcess(1);
}

void setStopHandler(StopHandler handler) { stopHandler = handler; }

void setRunStage(const std::string& stage) {
  std::lock_guard<std::mutex> hold(outputLock);
  runStage = stage;
}

void beginOutput(const std::string& file) {
  std::lock_guard<std::mutex> hold(outputLock);
  openOutputs.push_back(file);
}

void endOutput(const std::string& file) {
  std::lock_guard<std::mutex> hold(outputLock);
  const auto it = std::find(openOutputs.begin(), openOutputs.end(), file);
  if (it != openOutputs.end()) openOutputs.erase(it);
}

void removeUnfinishedOutputs() {
  std::lock_guard<std::mutex> hold(outputLock);
  removeOpenOutputs();
}

void failOutOfMemory() {
  std::fflush(stdout);
  const char* prefix = beginStopMessage();
  {
    // Only C strings from here on: there may be no memory for anything else. One write, so the
    // line stays whole however the output is forwarded.
    std::lock_guard<std::mutex> hold(outputLock);
    char line[512];
    std::snprintf(line, sizeof line, "%sError: out of memory while %s\n", prefix, runStage.c_str());
    std::fputs(line, stderr);
  }
  std::fflush(stderr);
  // With nothing registered but outputs (every program but a preparation at work), the cleanup
  // needs no memory.
  cleanUpForStop();
  endProcess(1);
}
