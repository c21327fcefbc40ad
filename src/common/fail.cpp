#include "common/fail.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <vector>

#include "common/ranks.h"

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
  beginStopMessage();
  std::cerr.write(message.data(), static_cast<std::streamsize>(message.size()));
  std::cerr.flush();
  if (stopHandler) stopHandler(message);
  {
    std::lock_guard<std::mutex> hold(outputLock);
    removeOpenOutputs();
  }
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

void failOutOfMemory() {
  std::fflush(stdout);
  beginStopMessage();
  {
    // Only C strings from here on: there may be no memory for anything else.
    std::lock_guard<std::mutex> hold(outputLock);
    std::fputs("Error: out of memory while ", stderr);
    std::fputs(runStage.c_str(), stderr);
    std::fputs("\n", stderr);
    removeOpenOutputs();
  }
  std::fflush(stderr);
  endProcess(1);
}
