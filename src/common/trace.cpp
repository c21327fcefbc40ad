#include "common/trace.h"

#include <iomanip>
#include <iostream>
#include <mutex>

namespace {
std::mutex traceLock;
constexpr const char* kFlagLabel = "\033[1;34mFlag\033[0m:";
}  // namespace

void DEBUGP(double flag) {
  std::lock_guard<std::mutex> hold(traceLock);
  std::cerr << kFlagLabel << std::setprecision(4) << flag << std::endl;
}
