/*
 * Reads one pause request from the environment and, on each call, sleeps only when both the point
 * and the path match it; a run without the request returns at the first test.
 */
#include "common/test_pause.h"

#include <fnmatch.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

struct PauseRequest {
  bool set = false;
  std::string point, pattern;
  double seconds = 0.0;
};

// Read once: the variable is set by the test that starts the run.
const PauseRequest& request() {
  // A function-local static, built once even when several threads reach it first together.
  static const PauseRequest r = [] {
    PauseRequest q;
    const char* text = std::getenv("TANDREL_TEST_PAUSE");
    if (!text) return q;
    const std::string all = text;
    const std::size_t first = all.find(':');
    const std::size_t last = all.rfind(':');
    // The point runs to the first colon and the seconds follow the last, so the pattern may hold
    // colons: "rename:*a:b*:2" gives point "rename", pattern "*a:b*", seconds 2. With fewer than
    // two colons nothing is set.
    if (first == std::string::npos || last == first) return q;
    q.point = all.substr(0, first);
    q.pattern = all.substr(first + 1, last - first - 1);
    q.seconds = std::strtod(all.c_str() + last + 1, nullptr);
    q.set = true;
    return q;
  }();
  return r;
}

}  // namespace

void pauseForTest(const char* point, const std::string& path) {
  const PauseRequest& r = request();
  if (!r.set || r.point != point || fnmatch(r.pattern.c_str(), path.c_str(), 0) != 0) return;
  const std::string line = "test pause: " + r.point + " " + path + "\n";
  // One direct write, so the announcement is whole before the sleep begins.
  [[maybe_unused]] const ssize_t shown = ::write(STDERR_FILENO, line.data(), line.size());
  std::this_thread::sleep_for(std::chrono::duration<double>(r.seconds));
}
