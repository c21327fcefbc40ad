/*
 * Makes this process's hidden names and finds those left by other processes: processName joins the
 * stem, the process number, a counter and hostTag, and hiddenNamesIn reads each folder entry back
 * through readOwner and sorts it by whether its process is known to have ended. removeLeftovers
 * removes only the ended ones and reports each on standard error.
 */
#include "common/leftovers.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "common/console.h"

namespace {

constexpr const char* kRemovedNote = "Note: removed ";
constexpr const char* kRemovedWhy = ", left by a stopped run (process ";
// hostTag cuts the machine's name to this many bytes.
constexpr std::size_t kLongestHost = 64;
// A name of the older form lived only for the instant between a link and a rename.
constexpr std::time_t kOldFormAge = 60;

bool isHostByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// Reads the digits at `at` of `text` into `value`; false when there are none (or too many).
bool readNumber(const std::string& text, std::size_t& at, long& value) {
  // At most 18 digits are taken. If a 19th digit follows, the result is false, so the value cannot
  // overflow a long.
  const std::size_t start = at;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 18)
    value = value * 10 + (text[at++] - '0');
  return at > start && (at == text.size() || text[at] < '0' || text[at] > '9');
}

bool processEnded(long pid) {
  if (pid == static_cast<long>(getpid())) return true;
  // Signal 0 only probes the process. ESRCH means no such process; any other failure, such as
  // EPERM, means it exists, so it counts as running.
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Reads "<pid>-<n>[-<host>]" after the stem; false when the rest of the name is not of that form.
bool readOwner(const std::string& rest, HiddenName& name, bool& hasHost) {
  // For "4711-3-node1": pid 4711, n 3, host "node1". For "4711-3": no host. "4711-3-" is refused.
  std::size_t at = 0;
  long n = 0;
  if (!readNumber(rest, at, name.pid) || at >= rest.size() || rest[at] != '-') return false;
  ++at;
  if (!readNumber(rest, at, n)) return false;
  hasHost = at < rest.size();
  if (!hasHost) return true;
  if (rest[at] != '-' || at + 1 == rest.size()) return false;
  name.host = rest.substr(at + 1);
  for (char c : name.host)
    if (!isHostByte(c)) return false;
  return true;
}

}  // namespace

const std::string& hostTag() {
  static const std::string tag = [] {
    char buffer[256] = {};
    // One byte is kept back, and the buffer is zeroed, so a cut-off name still ends in a
    // terminator.
    std::string name = gethostname(buffer, sizeof buffer - 1) == 0 ? buffer : "";
    if (name.empty()) name = "localhost";
    if (name.size() > kLongestHost) name.resize(kLongestHost);
    for (char& c : name)
      if (!isHostByte(c)) c = '_';
    return name;
  }();
  return tag;
}

std::string processName(const std::string& folder, const char* stem) {
  // Atomic, so names made in different threads of one process never share an n.
  static std::atomic<unsigned long> counter{0};
  return folder + "/" + stem + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" +
         hostTag();
}

std::vector<HiddenName> hiddenNamesIn(const std::string& folder, const char* stem) {
  std::vector<HiddenName> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  const std::size_t stemLength = std::strlen(stem);
  const bool outputStem = std::strcmp(stem, kOutputStem) == 0;
  const std::time_t now = std::time(nullptr);
  while (const dirent* e = readdir(dir)) {
    const std::string entry = e->d_name;
    // With the output stem, work-folder names such as ".tandrel-prepare-…" also match here.
    // readOwner then refuses them, since "prepare" is not digits.
    if (entry.compare(0, stemLength, stem) != 0) continue;
    HiddenName name;
    bool hasHost = false;
    if (!readOwner(entry.substr(stemLength), name, hasHost)) continue;
    name.path = folder == "." ? entry : folder + "/" + entry;
    if (hasHost) {
      if (name.host == hostTag())
        name.owner = processEnded(name.pid) ? NameOwner::ended : NameOwner::running;
    } else if (outputStem) {
      struct stat info {};
      // lstat reads a symbolic link's own time, not that of its target.
      if (lstat(name.path.c_str(), &info) == 0 && now - info.st_mtime >= kOldFormAge)
        name.owner = NameOwner::ended;
    }
    names.push_back(name);
  }
  closedir(dir);
  return names;
}

std::vector<std::string> removeLeftovers(const std::string& folder, const char* stem) {
  std::vector<std::string> removed;
  for (const HiddenName& name : hiddenNamesIn(folder, stem)) {
    if (name.owner != NameOwner::ended) continue;
    std::error_code ec;
    // The error_code overload does not throw. A name that cannot be removed is skipped without a
    // note.
    std::filesystem::remove_all(name.path, ec);
    if (ec) continue;
    writeErr(kRemovedNote + name.path + kRemovedWhy + std::to_string(name.pid) + ")\n");
    removed.push_back(name.path);
  }
  return removed;
}
