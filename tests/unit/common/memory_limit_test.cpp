#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/memory_limit.h"
#include "test_support.h"

namespace {
// Writes `content` at `root` + `path`, making the folders on the way.
void put(const std::string& root, const std::string& path, const std::string& content) {
  std::string dir = root;
  for (std::size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) {
    dir = root + path.substr(0, at);
    mkdir(dir.c_str(), 0755);
  }
  writeFile(root, path.substr(1), content);
}

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
}  // namespace

TEST(MemoryLimit, TheSmallestRoomOfSystemAndControlGroupsWins) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::uint64_t room;
  };
  const std::string meminfo = "MemTotal: 8000000 kB\nMemAvailable: 4096000 kB\n";
  const std::vector<Case> cases = {
      {"nothing readable: no bound", {}, UINT64_MAX},
      {"the system alone", {{"/proc/meminfo", meminfo}}, 4096000ull << 10},
      {"version 1: limit less what cannot be reclaimed",
       {{"/proc/meminfo", meminfo},
        {"/proc/self/cgroup", "5:cpu:/\n4:memory:/job/7\n0::/\n"},
        {"/sys/fs/cgroup/memory/job/7/memory.limit_in_bytes", "2147483648\n"},
        {"/sys/fs/cgroup/memory/job/7/memory.usage_in_bytes", "1073741824\n"},
        {"/sys/fs/cgroup/memory/job/7/memory.stat", "cache 5\ntotal_inactive_file 536870912\n"}},
       1536 * kMiB},
      {"version 1 without a limit",
       {{"/proc/meminfo", meminfo},
        {"/proc/self/cgroup", "4:memory:/job\n"},
        {"/sys/fs/cgroup/memory/job/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/job/memory.usage_in_bytes", "1000\n"}},
       4096000ull << 10},
      {"version 2: a parent's limit is smaller",
       {{"/proc/meminfo", meminfo},
        {"/proc/self/cgroup", "0::/a/b\n"},
        {"/sys/fs/cgroup/a/b/memory.max", "max\n"},
        {"/sys/fs/cgroup/a/b/memory.current", "100\n"},
        {"/sys/fs/cgroup/a/memory.max", "1073741824\n"},
        {"/sys/fs/cgroup/a/memory.current", "268435456\n"},
        {"/sys/fs/cgroup/a/memory.stat", "anon 1\ninactive_file 0\n"}},
       768 * kMiB},
      {"version 2: a group over its limit has no room",
       {{"/proc/self/cgroup", "0::/c\n"},
        {"/sys/fs/cgroup/c/memory.max", "1000\n"},
        {"/sys/fs/cgroup/c/memory.current", "5000\n"}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = scratchDir();
    for (const auto& file : c.files) put(root, file.first, file.second);
    // The test process may run under address-space or data limits of its own.
    EXPECT_EQ(availableMemory(root), std::min(c.room, availableMemory(scratchDir())));
  }
}

TEST(MemoryLimit, SizesReadInBinaryUnits) {
  EXPECT_EQ(formatBytes(0), "0 bytes");
  EXPECT_EQ(formatBytes(1023), "1023 bytes");
  EXPECT_EQ(formatBytes(1536), "1.5 KiB");
  EXPECT_EQ(formatBytes(512 * 1024), "512 KiB");
  EXPECT_EQ(formatBytes(3435973837ull), "3.2 GiB");
  EXPECT_EQ(formatBytes(25ull << 40), "25 TiB");
}
