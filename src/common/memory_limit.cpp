#include "common/memory_limit.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "common/line_reader.h"
#include "common/text_file.h"

namespace {
constexpr std::uint64_t kUnbounded = UINT64_MAX;
// The system's files are a few lines long.
constexpr std::size_t kSmallPiece = 4096;

// The first token of `text` as a whole number (digits at its start); false when it has none.
bool leadingNumber(std::string_view text, std::uint64_t& value) {
  TokenScanner fields{text};
  std::string_view token;
  if (!fields.next(token)) return false;
  unsigned long long v = 0;
  const auto parsed = std::from_chars(token.data(), token.data() + token.size(), v);
  if (parsed.ptr == token.data()) return false;
  value = static_cast<std::uint64_t>(v);
  return true;
}

// The first number after `key` in a "key value [kB]" file such as /proc/meminfo; false when
// the key is missing. `scale` multiplies the number (1024 for kB lines).
bool keyedNumber(const std::string& file, const std::string& key, std::uint64_t scale,
                 std::uint64_t& value) {
  LineReader in(file, kSmallPiece);
  std::string_view line;
  while (in.next(line)) {
    if (line.substr(0, key.size()) != key) continue;
    std::uint64_t v = 0;
    if (!leadingNumber(line.substr(key.size()), v)) return false;
    value = v * scale;
    return true;
  }
  return false;
}

// A file holding one number ("max" and unreadable files give false).
bool fileNumber(const std::string& file, std::uint64_t& value) {
  LineReader in(file, kSmallPiece);
  std::string_view line;
  return in.next(line) && leadingNumber(line, value);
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
  LineReader in(root + "/proc/self/cgroup", kSmallPiece);
  std::uint64_t room = kUnbounded;
  std::string_view line;
  while (in.next(line)) {
    // "hierarchy-id:controllers:path"
    const std::size_t a = line.find(':'), b = line.find(':', a + 1);
    if (a == std::string_view::npos || b == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(a + 1, b - a - 1);
    const std::string path(line.substr(b + 1));
    if (controllers.empty()) {
      room = std::min(room, groupRoom(root + "/sys/fs/cgroup", path, "memory.max", "memory.current",
                                      "inactive_file "));
    } else {
      for (std::size_t from = 0; from <= controllers.size();) {
        const std::size_t comma = std::min(controllers.find(',', from), controllers.size());
        const std::string_view name = controllers.substr(from, comma - from);
        from = comma + 1;
        if (name == "memory")
          room = std::min(room,
                          groupRoom(root + "/sys/fs/cgroup/memory", path, "memory.limit_in_bytes",
                                    "memory.usage_in_bytes", "total_inactive_file "));
      }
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

std::uint64_t peakResidentBytes() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // the kernel counts KiB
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
