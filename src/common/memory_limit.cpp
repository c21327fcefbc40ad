#include "common/memory_limit.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
constexpr std::uint64_t kUnbounded = UINT64_MAX;

// The first number after `key` in a "key value [kB]" file such as /proc/meminfo; false when
// the key is missing. `scale` multiplies the number (1024 for kB lines).
bool keyedNumber(const std::string& file, const std::string& key, std::uint64_t scale,
                 std::uint64_t& value) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::istringstream fields(line.substr(key.size()));
    unsigned long long v = 0;
    if (!(fields >> v)) return false;
    value = static_cast<std::uint64_t>(v) * scale;
    return true;
  }
  return false;
}

// A file holding one number ("max" and unreadable files give false).
bool fileNumber(const std::string& file, std::uint64_t& value) {
  std::ifstream in(file);
  unsigned long long v = 0;
  if (!(in >> v)) return false;
  value = static_cast<std::uint64_t>(v);
  return true;
}

// What a control group leaves: its limit minus the memory it holds that cannot be reclaimed
// (usage less inactive file pages). Walks from the group up to the hierarchy's root.
std::uint64_t groupRoom(const std::string& mount, std::string path, const char* limitFile,
                        const char* usageFile, const char* inactiveKey) {
  std::uint64_t room = kUnbounded;
  while (true) {
    const std::string dir = mount + (path == "/" ? "" : path);
    std::uint64_t limit = 0, usage = 0, inactive = 0;
    // Version 1 reports "no limit" as a number near 2^63.
    if (fileNumber(dir + "/" + limitFile, limit) && limit < (std::uint64_t{1} << 62) &&
        fileNumber(dir + "/" + usageFile, usage)) {
      keyedNumber(dir + "/memory.stat", inactiveKey, 1, inactive);
      const std::uint64_t held = usage > inactive ? usage - inactive : 0;
      room = std::min(room, limit > held ? limit - held : 0);
    }
    if (path.empty() || path == "/") break;
    const std::size_t slash = path.find_last_of('/');
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return room;
}

std::uint64_t cgroupRoom(const std::string& root) {
  std::ifstream in(root + "/proc/self/cgroup");
  std::uint64_t room = kUnbounded;
  std::string line;
  while (std::getline(in, line)) {
    // "hierarchy-id:controllers:path"
    const std::size_t a = line.find(':'), b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    if (controllers.empty()) {
      room = std::min(room, groupRoom(root + "/sys/fs/cgroup", path, "memory.max",
                                      "memory.current", "inactive_file "));
    } else {
      std::istringstream names(controllers);
      for (std::string name; std::getline(names, name, ',');)
        if (name == "memory")
          room = std::min(room, groupRoom(root + "/sys/fs/cgroup/memory", path,
                                          "memory.limit_in_bytes", "memory.usage_in_bytes",
                                          "total_inactive_file "));
    }
  }
  return room;
}

// What a resource limit leaves above the process's current use of it.
std::uint64_t limitRoom(int resource, const std::string& statusFile, const char* key) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnbounded;
  std::uint64_t used = 0;
  keyedNumber(statusFile, key, 1024, used);
  const std::uint64_t cap = static_cast<std::uint64_t>(limit.rlim_cur);
  return cap > used ? cap - used : 0;
}
}  // namespace

std::uint64_t availableMemory(const std::string& root) {
  std::uint64_t room = kUnbounded, free = 0;
  if (keyedNumber(root + "/proc/meminfo", "MemAvailable:", 1024, free)) room = free;
  room = std::min(room, cgroupRoom(root));
  const std::string status = root + "/proc/self/status";
  room = std::min(room, limitRoom(RLIMIT_AS, status, "VmSize:"));
  room = std::min(room, limitRoom(RLIMIT_DATA, status, "VmData:"));
  return room;
}

std::string formatBytes(std::uint64_t bytes) {
  static const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  double v = static_cast<double>(bytes);
  int u = 0;
  while (v >= 1024.0 && u < 4) {
    v /= 1024.0;
    ++u;
  }
  char text[32];
  if (u == 0)
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  else
    std::snprintf(text, sizeof text, v < 10 ? "%.1f %s" : "%.0f %s", v, units[u]);
  return text;
}
