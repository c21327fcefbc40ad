/*
 * Finds, checks and prepares the folder of pair entries, and builds the digests and inputs that go
 * into an entry's header. Digester feeds 128-bit XXH3 digests, and each digest writes every length
 * before its bytes, so different splits of the same bytes digest differently. openPairStore
 * creates the folder when it is missing and stops the run when the folder holds anything but
 * regular *.pair files (output temporaries and .nfs files aside). preparePairStore fills one
 * network digest per species from the tasks, and pairInputs then reads those digests, so
 * preparePairStore must run first.
 */
#include "matchscore/store/pair_store.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "common/fail.h"
#include "common/leftovers.h"
#include "common/output_file.h"

namespace {
// Shared by isEntryName and pairEntryFile: a file written under pairEntryFile's name passes the
// folder check of openPairStore.
constexpr const char* kSuffix = ".pair";
// A network file system's client keeps a file removed (or replaced) while it is open under a
// name of this stem until it is closed: such a file in a shared store is no stranger's.
constexpr const char* kNfsStem = ".nfs";

// Accumulates a 128-bit digest.
class Digester {
 public:
  // A state that cannot be created throws std::bad_alloc, as the entry checksum does.
  Digester() : state_(XXH3_createState(), XXH3_freeState) {
    if (!state_) throw std::bad_alloc();
    XXH3_128bits_reset(state_.get());
  }
  void add(const void* data, std::size_t bytes) { XXH3_128bits_update(state_.get(), data, bytes); }
  // Adds the value's bytes in machine order, so a digest depends on the type's size and byte
  // order.
  template <typename T>
  void add(T value) {
    add(&value, sizeof value);
  }
  PairDigest digest() const {
    const XXH128_hash_t h = XXH3_128bits_digest(state_.get());
    return PairDigest{h.low64, h.high64};
  }

 private:
  std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state_;
};

// Keeps letters, digits, '-' and a '.' that is not first; every other byte becomes %XX in
// upper-case hex. For example, "E. coli" gives "E.%20coli" and "_x" gives "%5Fx". Because '_' and
// '%' are always encoded, the '_' between two encoded names splits them in only one way, and an
// encoded name never begins with '.'.
std::string encodeName(const std::string& name) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || (c == '.' && i > 0);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The name must be longer than the suffix, so a bare ".pair" is refused, as is any name starting
// with '.'.
bool isEntryName(const std::string& name) {
  const std::size_t n = std::strlen(kSuffix);
  return name.size() > n && name[0] != '.' && name.compare(name.size() - n, n, kSuffix) == 0;
}

std::string systemError() { return std::strerror(errno); }

}  // namespace

// Digests the node count, then each identifier's length and bytes in nodeList order, then the list
// count and each neighbour list's length and ints. An empty list adds only its zero length.
PairDigest networkDigest(const VecStr& idList, const VecInt& nodeList, const VecVecInt& adjList) {
  Digester d;
  d.add(static_cast<std::uint64_t>(nodeList.size()));
  for (int node : nodeList) {
    const std::string& id = idList[static_cast<std::size_t>(node)];
    d.add(static_cast<std::uint64_t>(id.size()));
    d.add(id.data(), id.size());
  }
  d.add(static_cast<std::uint64_t>(adjList.size()));
  for (const VecInt& adj : adjList) {
    d.add(static_cast<std::uint64_t>(adj.size()));
    if (!adj.empty()) d.add(adj.data(), adj.size() * sizeof(int));
  }
  return d.digest();
}

// Entry order counts: the same entries in another order give another digest.
PairDigest priorDigest(const std::vector<matrix>& h0List) {
  Digester d;
  d.add(static_cast<std::uint64_t>(h0List.size()));
  for (const matrix& m : h0List) {
    d.add(static_cast<std::int32_t>(m.row));
    d.add(static_cast<std::int32_t>(m.col));
    d.add(m.value);
  }
  return d.digest();
}

std::string pairEntryFile(const std::string& dir, const std::string& species1,
                          const std::string& species2) {
  std::string name = encodeName(species1) + "_" + encodeName(species2) + kSuffix;
  // pathconf gives -1 when there is no limit or it fails; 255 is then used.
  const long longest = pathconf(dir.c_str(), _PC_NAME_MAX);
  // A name that is too long becomes "pair-", then 32 hex digits (high then low half), then
  // ".pair": 42 characters, which fits in text. The '\0' keeps ("ab","c") apart from ("a","bc").
  if (name.size() > static_cast<std::size_t>(longest > 0 ? longest : 255)) {
    Digester d;
    d.add(species1.data(), species1.size());
    d.add('\0');
    d.add(species2.data(), species2.size());
    const PairDigest h = d.digest();
    char text[64];
    std::snprintf(text, sizeof text, "pair-%016llx%016llx%s",
                  static_cast<unsigned long long>(h.high), static_cast<unsigned long long>(h.low),
                  kSuffix);
    name = text;
  }
  return dir + "/" + name;
}

void openPairStore(const std::string& dir) {
  struct stat info {};
  // EEXIST is accepted, so the folder may appear between stat and mkdir; it is then looked at
  // again.
  if (stat(dir.c_str(), &info) != 0) {
    if (errno != ENOENT) failInput(dir, "cannot be used as the pair store (" + systemError() + ")");
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
      failInput(dir, errno == ENOENT ? "cannot be created: its parent folder does not exist"
                                     : "cannot be created (" + systemError() + ")");
    if (stat(dir.c_str(), &info) != 0)
      failInput(dir, "cannot be used as the pair store (" + systemError() + ")");
  }
  if (!S_ISDIR(info.st_mode)) failInput(dir, "is not a folder; --cache needs a folder of its own");
  DIR* folder = opendir(dir.c_str());
  if (!folder) failInput(dir, "cannot be read (" + systemError() + ")");
  std::string refused;
  // Stops at the first name in readdir order that is neither skipped nor a regular entry file;
  // lstat makes a symlink count as refused.
  while (const dirent* e = readdir(folder)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." ||
        name.compare(0, std::strlen(kOutputStem), kOutputStem) == 0 ||
        name.compare(0, std::strlen(kNfsStem), kNfsStem) == 0)
      continue;
    struct stat entry {};
    const std::string path = dir + "/" + name;
    if (isEntryName(name) && lstat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode)) continue;
    refused = path;
    break;
  }
  closedir(folder);
  if (!refused.empty())
    failInput(refused,
              "is not an entry of the pair store (entries are regular files named *.pair); "
              "--cache needs a folder that holds nothing else");
  const int error = creationError(dir);
  if (error != 0) failInput(dir, "cannot be written (" + std::string(std::strerror(error)) + ")");
}

void preparePairStore(const std::string& dir, const VecStr& spList, const VecStr& idList,
                      const std::vector<worklist>& workList, const std::vector<int>& tasks,
                      PairStore& store) {
  store.dir = dir;
  store.networks.assign(spList.size(), PairDigest{});
  // Each species is digested once, from the first task that names it. A species named in no task
  // keeps the zero digest.
  std::vector<bool> done(spList.size(), false);
  for (int t : tasks) {
    const worklist& task = workList[static_cast<std::size_t>(t)];
    const std::size_t sp1 = static_cast<std::size_t>(task.sp1);
    const std::size_t sp2 = static_cast<std::size_t>(task.sp2);
    if (!done[sp1]) store.networks[sp1] = networkDigest(idList, task.idxList1, task.adjList1);
    if (!done[sp2]) store.networks[sp2] = networkDigest(idList, task.idxList2, task.adjList2);
    done[sp1] = done[sp2] = true;
  }
}

PairInputs pairInputs(const PairStore& store, const IterationSettings& settings,
                      const VecStr& spList, const worklist& task, const PairDigest& prior) {
  PairInputs in;
  in.species1 = spList[static_cast<std::size_t>(task.sp1)];
  in.species2 = spList[static_cast<std::size_t>(task.sp2)];
  in.nodes1 = static_cast<std::uint32_t>(task.numNodes1);
  in.nodes2 = static_cast<std::uint32_t>(task.numNodes2);
  in.network1 = store.networks[static_cast<std::size_t>(task.sp1)];
  in.network2 = store.networks[static_cast<std::size_t>(task.sp2)];
  in.prior = prior;
  in.K = settings.K;
  in.alpha = settings.alpha;
  in.maxveclen = settings.maxveclen;
  in.form = static_cast<std::uint32_t>(settings.form);
  // The best scores are taken by dense index through the task's idxLists, so best1 and best2
  // follow local order. storePairEntry writes layout 2 only when their sizes equal the node
  // counts.
  if (store.bests && !store.bests->best.empty()) {
    for (int node : task.idxList1)
      in.best1.push_back(store.bests->best[static_cast<std::size_t>(node)]);
    for (int node : task.idxList2)
      in.best2.push_back(store.bests->best[static_cast<std::size_t>(node)]);
  }
  return in;
}
