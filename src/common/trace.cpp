#include "common/trace.h"

#include <iomanip>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

namespace {
std::mutex traceLock;
constexpr const char* kFlagLabel = "\033[1;34mFlag\033[0m:";
}  // namespace

void DEBUGP(double flag) {
  std::lock_guard<std::mutex> hold(traceLock);
  // The line goes out in one write, so that a line another thread writes at the same moment
  // (writeErr) comes before or after it, never inside it.
  std::ostringstream line;
  line.flags(std::cerr.flags());
  line << kFlagLabel << std::setprecision(4) << flag << '\n';
  std::cerr.precision(4);
  const std::string text = line.str();
  std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cerr.flush();
}
