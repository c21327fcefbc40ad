/*
 * Keeps each species pair's match scores in a folder of entry files so a later run with identical
 * inputs can load them instead of computing them again. An entry is a fixed 108-byte header, the
 * two species names, one 32-bit key per score (column times the second species' node count, plus
 * row), the scores as doubles, then a 64-bit checksum of every byte before it. openPairStore
 * checks the folder before any entry is touched, and preparePairStore digests each species'
 * network once. pairInputs then builds a task's identity, which storePairEntry writes into the
 * header and loadPairEntry compares against. A load yields missing, stale (same file, other inputs
 * or layout), damaged (with a problem text) or loaded.
 */
#include "matchscore/pair_store.h"

#include <dirent.h>
#include <fcntl.h>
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
#include "common/output_file.h"

// Entries hold their numbers in the machine's byte order, which the header fixes as
// little-endian: an entry stays valid on any machine of the kind the program runs on.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pair store entries are little-endian");

namespace {
// The first eight bytes of every entry; there is no terminating NUL, so they are compared with
// memcmp over exactly eight bytes.
constexpr char kMagic[8] = {'t', 'd', 'r', 'l', 'p', 'a', 'i', 'r'};
// An entry with another format number is reported stale rather than damaged, so a change of layout
// only makes old entries unusable.
constexpr std::uint32_t kFormat = 1;
constexpr const char* kSuffix = ".pair";
constexpr const char* kLeftoverPrefix = ".tandrel-";  // OutputFile's hidden names
// Longer species names are not read: no data description names such a species.
constexpr std::uint32_t kLongestName = 1u << 16;
// Keys are read and converted this many at a time.
constexpr std::size_t kKeyChunk = std::size_t{1} << 16;

// The fixed part of the header, in file order.
struct Header {
  char magic[8];
  std::uint32_t format, method, form;
  std::int32_t K;
  double alpha;
  std::int32_t maxveclen;
  std::uint32_t nodes1, nodes2, nameBytes1, nameBytes2;
  std::uint64_t count;
  std::uint64_t digests[6];  // network1, network2, prior: low then high
};
// The header's size on disk, 8 + 3*4 + 4 + 8 + 4 + 4*4 + 8 + 6*8; sizeof(Header) is 112 because
// padding moves count to offset 56, so the header is packed and unpacked field by field, never
// copied whole.
constexpr std::size_t kHeaderBytes = 108;

// Appends raw bytes in machine order, which the static_assert above fixes as little-endian.
void put(std::string& out, const void* data, std::size_t bytes) {
  out.append(static_cast<const char*>(data), bytes);
}
template <typename T>
void put(std::string& out, T value) {
  put(out, &value, sizeof value);
}
// Copies through memcpy, so a field may sit at any alignment within the byte buffer; advances the
// cursor past it.
template <typename T>
T take(const char*& in) {
  T value;
  std::memcpy(&value, in, sizeof value);
  in += sizeof value;
  return value;
}

// Writes the fields in Header's order and so yields exactly kHeaderBytes bytes; the names' lengths
// go here and their bytes follow the header in storePairEntry.
std::string packHeader(const PairInputs& in, std::uint64_t count) {
  std::string out;
  put(out, kMagic, sizeof kMagic);
  put(out, kFormat);
  put(out, in.method);
  put(out, in.form);
  put(out, in.K);
  put(out, in.alpha);
  put(out, in.maxveclen);
  put(out, in.nodes1);
  put(out, in.nodes2);
  put(out, static_cast<std::uint32_t>(in.species1.size()));
  put(out, static_cast<std::uint32_t>(in.species2.size()));
  put(out, count);
  for (const PairDigest* d : {&in.network1, &in.network2, &in.prior}) {
    put(out, d->low);
    put(out, d->high);
  }
  return out;
}

// The caller must supply kHeaderBytes readable bytes; nothing is checked here beyond copying.
Header unpackHeader(const char* in) {
  Header h{};
  std::memcpy(h.magic, in, sizeof h.magic);
  in += sizeof h.magic;
  h.format = take<std::uint32_t>(in);
  h.method = take<std::uint32_t>(in);
  h.form = take<std::uint32_t>(in);
  h.K = take<std::int32_t>(in);
  h.alpha = take<double>(in);
  h.maxveclen = take<std::int32_t>(in);
  h.nodes1 = take<std::uint32_t>(in);
  h.nodes2 = take<std::uint32_t>(in);
  h.nameBytes1 = take<std::uint32_t>(in);
  h.nameBytes2 = take<std::uint32_t>(in);
  h.count = take<std::uint64_t>(in);
  for (std::uint64_t& d : h.digests) d = take<std::uint64_t>(in);
  return h;
}

// Accumulates a 128-bit digest.
class Digester {
 public:
  // XXH3_createState returns null only when it cannot allocate, which is reported as bad_alloc;
  // the unique_ptr frees the state on every path.
  Digester() : state_(XXH3_createState(), XXH3_freeState) {
    if (!state_) throw std::bad_alloc();
    XXH3_128bits_reset(state_.get());
  }
  void add(const void* data, std::size_t bytes) { XXH3_128bits_update(state_.get(), data, bytes); }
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

// The checksum of an entry's bytes, in the order they stand in the file.
class Checksum {
 public:
  // The 64-bit counterpart of Digester: 128 bits identify inputs, where a collision would hand out
  // wrong scores, while 64 bits only detect changed bytes.
  Checksum() : state_(XXH3_createState(), XXH3_freeState) {
    if (!state_) throw std::bad_alloc();
    XXH3_64bits_reset(state_.get());
  }
  void add(const void* data, std::size_t bytes) { XXH3_64bits_update(state_.get(), data, bytes); }
  std::uint64_t value() const { return XXH3_64bits_digest(state_.get()); }

 private:
  std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state_;
};

// Keeps letters, digits, '-' and any '.' but a leading one; every other byte becomes '%' and two
// uppercase hex digits, e.g. "H. sapiens" gives "H.%20sapiens". '_' and '%' are escaped too, so
// the "_" joining two names is unambiguous, and no encoded name begins with '.', which isEntryName
// would reject.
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

// A name such as ".pair" or ".x.pair" is refused: hidden names are left to OutputFile's
// temporaries.
bool isEntryName(const std::string& name) {
  const std::size_t n = std::strlen(kSuffix);
  return name.size() > n && name[0] != '.' && name.compare(name.size() - n, n, kSuffix) == 0;
}

std::string systemError() { return std::strerror(errno); }

// Reads exactly `bytes` bytes; false when the file ends first or cannot be read.
bool readFully(int fd, void* data, std::size_t bytes) {
  char* at = static_cast<char*>(data);
  while (bytes > 0) {
    const ssize_t got = ::read(fd, at, bytes);
    // An interrupted read is retried; a short read just continues the loop, while 0 (end of file)
    // or another error fails.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    bytes -= static_cast<std::size_t>(got);
  }
  return true;
}

// Closes the descriptor on each return path of loadPairEntry.
struct FileHandle {
  int fd = -1;
  ~FileHandle() {
    if (fd >= 0) close(fd);
  }
};
}  // namespace

bool PairInputs::operator==(const PairInputs& o) const {
  // alpha compares by its bits: the scores of 0.9 and of the nearest other double may differ.
  return species1 == o.species1 && species2 == o.species2 && nodes1 == o.nodes1 &&
         nodes2 == o.nodes2 && network1 == o.network1 && network2 == o.network2 &&
         prior == o.prior && K == o.K && std::memcmp(&alpha, &o.alpha, sizeof alpha) == 0 &&
         maxveclen == o.maxveclen && form == o.form && method == o.method;
}

// Each id and each adjacency list is preceded by its length, so ids "ab","c" and "a","bc" digest
// differently; the ints are digested in machine byte order.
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

// Covers each prior entry's row, column and value in list order, so the same entries in another
// order give another digest.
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

// The name is readable while it fits the folder's limit; pathconf gives -1 when the limit is
// unknown, and 255 is used then.
std::string pairEntryFile(const std::string& dir, const std::string& species1,
                          const std::string& species2) {
  std::string name = encodeName(species1) + "_" + encodeName(species2) + kSuffix;
  const long longest = pathconf(dir.c_str(), _PC_NAME_MAX);
  if (name.size() > static_cast<std::size_t>(longest > 0 ? longest : 255)) {
    // Too long a name is replaced by a digest of both species joined by a NUL, so ("ab","c") and
    // ("a","bc") differ; the result, "pair-" plus 32 hex digits, still passes isEntryName, and a
    // digest shared by two pairs would only make loads stale, since the header stores the full
    // names.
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

// Creates the folder when it does not exist; EEXIST is tolerated since another process may create
// it between stat and mkdir, and stat is repeated to learn what now stands there.
void openPairStore(const std::string& dir) {
  struct stat info {};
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
  // The first name that is neither an entry nor an OutputFile temporary; the scan stops there.
  std::string refused;
  while (const dirent* e = readdir(folder)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." ||
        name.compare(0, std::strlen(kLeftoverPrefix), kLeftoverPrefix) == 0)
      continue;
    struct stat entry {};
    const std::string path = dir + "/" + name;
    // lstat rather than stat, so a link named like an entry is refused instead of followed.
    if (isEntryName(name) && lstat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode)) continue;
    refused = path;
    break;
  }
  closedir(folder);
  if (!refused.empty())
    failInput(refused,
              "is not an entry of the pair store (entries are regular files named *.pair); "
              "--cache needs a folder that holds nothing else");
  // Writability is tested by creating and removing a temporary under the leftover prefix, so a
  // probe left behind by a crash is skipped by later scans.
  std::string probe = dir + "/" + kLeftoverPrefix + "XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) failInput(dir, "cannot be written (" + systemError() + ")");
  close(fd);
  unlink(probe.c_str());
}

// scores is replaced only on loaded; on every other outcome it is left as it was, and problem is
// set only on damaged.
EntryState loadPairEntry(const std::string& file, const PairInputs& inputs, TaskScores& scores,
                         std::string& problem) {
  FileHandle in;
  // O_NOFOLLOW makes a link at the entry's path fail to open instead of being read.
  in.fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in.fd < 0) {
    if (errno == ENOENT) return EntryState::missing;
    problem = "cannot be read (" + systemError() + ")";
    return EntryState::damaged;
  }
  struct stat info {};
  if (fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    problem = "is not a regular file";
    return EntryState::damaged;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  char raw[kHeaderBytes];
  // An entry needs at least its header and its checksum, 116 bytes.
  if (size < kHeaderBytes + sizeof(std::uint64_t) || !readFully(in.fd, raw, sizeof raw)) {
    problem = "cut: " + std::to_string(size) + " bytes, less than an entry's header";
    return EntryState::damaged;
  }
  const Header h = unpackHeader(raw);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
    problem = "does not begin as an entry does";
    return EntryState::damaged;
  }
  // Only the magic and the format are read before this, so an entry of another layout is never
  // parsed further.
  if (h.format != kFormat) return EntryState::stale;  // another program's layout
  const std::uint64_t names = std::uint64_t{h.nameBytes1} + h.nameBytes2;
  // Name lengths are bounded before the strings are resized, so a damaged header cannot make this
  // allocate gigabytes.
  if (h.nameBytes1 > kLongestName || h.nameBytes2 > kLongestName ||
      kHeaderBytes + names + sizeof(std::uint64_t) > size) {
    problem = "cut: " + std::to_string(size) + " bytes, less than its header says";
    return EntryState::damaged;
  }
  PairInputs stored;
  stored.species1.resize(h.nameBytes1);
  stored.species2.resize(h.nameBytes2);
  if (!readFully(in.fd, stored.species1.data(), h.nameBytes1) ||
      !readFully(in.fd, stored.species2.data(), h.nameBytes2)) {
    problem = "cannot be read whole";
    return EntryState::damaged;
  }
  stored.nodes1 = h.nodes1;
  stored.nodes2 = h.nodes2;
  stored.network1 = PairDigest{h.digests[0], h.digests[1]};
  stored.network2 = PairDigest{h.digests[2], h.digests[3]};
  stored.prior = PairDigest{h.digests[4], h.digests[5]};
  stored.K = h.K;
  stored.alpha = h.alpha;
  stored.maxveclen = h.maxveclen;
  stored.form = h.form;
  stored.method = h.method;
  // A mismatch of inputs is stale even if the rest of the file is damaged: its scores would not be
  // used either way.
  if (!(stored == inputs)) return EntryState::stale;

  // Each score takes 12 bytes, a 4-byte key and an 8-byte value; the size must match exactly.
  const std::uint64_t pairs = std::uint64_t{h.nodes1} * h.nodes2;
  const std::uint64_t expected =
      kHeaderBytes + names + std::uint64_t{12} * h.count + sizeof(std::uint64_t);
  // count may be 0 only when there are no node pairs, so the division by N2 below is reached only
  // with N2 above 0.
  if (h.count > pairs || size != expected) {
    problem = h.count > pairs ? "holds more scores than its species have node pairs"
                              : (size < expected ? "cut: " : "extended: ") + std::to_string(size) +
                                    " bytes where its header gives " + std::to_string(h.count) +
                                    " scores in " + std::to_string(expected) + " bytes";
    return EntryState::damaged;
  }

  Checksum sum;
  sum.add(raw, sizeof raw);
  sum.add(stored.species1.data(), stored.species1.size());
  sum.add(stored.species2.data(), stored.species2.size());
  const std::size_t count = static_cast<std::size_t>(h.count);
  const std::size_t N1 = h.nodes1, N2 = h.nodes2;
  TaskScores loaded;
  // colStart first counts each column's scores at index column+1 and is then turned into starts by
  // the running sum below.
  loaded.colStart.assign(N1 + 1, 0);
  loaded.rows = BigBuffer(count * sizeof(std::uint32_t));
  loaded.values = BigBuffer(count * sizeof(double));
  loaded.count = count;
  std::uint32_t* rows = loaded.rows.as<std::uint32_t>();
  std::vector<std::uint32_t> keys(std::min(count, kKeyChunk));
  std::uint64_t next = 0;  // the smallest key the next one may be
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(kKeyChunk, count - done);
    if (!readFully(in.fd, keys.data(), n * sizeof(std::uint32_t))) {
      problem = "cannot be read whole";
      return EntryState::damaged;
    }
    sum.add(keys.data(), n * sizeof(std::uint32_t));
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t key = keys[i];
      // Keys must rise strictly, which also rules out duplicates, and stay below nodes1*nodes2.
      if (key < next || key >= pairs) {
        problem = "holds a score out of order or out of range (position " +
                  std::to_string(done + i) + ")";
        return EntryState::damaged;
      }
      next = key + 1;
      // With nodes2 = 5, key 13 is column 2, row 3.
      ++loaded.colStart[static_cast<std::size_t>(key / N2) + 1];
      rows[done + i] = static_cast<std::uint32_t>(key % N2);
    }
    done += n;
  }
  // Counts [2,0,1] per column become colStart [0,2,2,3], so column c's scores are entries
  // colStart[c] to colStart[c+1]-1.
  for (std::size_t c = 0; c < N1; ++c) loaded.colStart[c + 1] += loaded.colStart[c];
  if (!readFully(in.fd, loaded.values.as<char>(), count * sizeof(double))) {
    problem = "cannot be read whole";
    return EntryState::damaged;
  }
  sum.add(loaded.values.as<char>(), count * sizeof(double));
  std::uint64_t checksum = 0;
  // The checksum covers the header, names, keys and values in file order, as storePairEntry fed
  // them.
  if (!readFully(in.fd, &checksum, sizeof checksum) || checksum != sum.value()) {
    problem = "checksum mismatch: the entry changed after it was written";
    return EntryState::damaged;
  }
  scores = std::move(loaded);
  return EntryState::loaded;
}

// Returns false when the file cannot be opened, otherwise what commit reports.
bool storePairEntry(const std::string& file, const PairInputs& inputs, const TaskScores& scores) {
  OutputFile out(file);
  if (!out.isOpen()) return false;
  Checksum sum;
  // Every byte but the checksum itself passes through here, so the sum matches the loader's.
  auto write = [&](const void* data, std::size_t bytes) {
    sum.add(data, bytes);
    return out.write(static_cast<const char*>(data), bytes);
  };
  const std::string header = packHeader(inputs, scores.count);
  write(header.data(), header.size());
  write(inputs.species1.data(), inputs.species1.size());
  write(inputs.species2.data(), inputs.species2.size());
  const std::uint32_t* rows = scores.rows.as<std::uint32_t>();
  std::vector<std::uint32_t> keys;
  keys.reserve(std::min(scores.count, kKeyChunk));
  // Empty colStart means no columns and thus no keys.
  const std::size_t N1 = scores.colStart.empty() ? 0 : scores.colStart.size() - 1;
  for (std::size_t c = 0; c < N1; ++c) {
    for (std::size_t e = scores.colStart[c]; e < scores.colStart[c + 1]; ++e) {
      // Columns are walked in order and each key is column*nodes2+row, the inverse of the loader's
      // division.
      keys.push_back(static_cast<std::uint32_t>(c * inputs.nodes2 + rows[e]));
      if (keys.size() == kKeyChunk) {
        write(keys.data(), keys.size() * sizeof(std::uint32_t));
        keys.clear();
      }
    }
  }
  if (!keys.empty()) write(keys.data(), keys.size() * sizeof(std::uint32_t));
  // Values follow all keys as one block, in the same column order as the keys.
  if (scores.count > 0) write(scores.values.as<char>(), scores.count * sizeof(double));
  const std::uint64_t checksum = sum.value();
  out.write(reinterpret_cast<const char*>(&checksum), sizeof checksum);
  return out.commit();
}

// Only the species named by `tasks` get a digest; each is taken from the first task naming it, and
// the rest keep an all-zero digest.
void preparePairStore(const std::string& dir, const VecStr& spList, const VecStr& idList,
                      const std::vector<worklist>& workList, const std::vector<int>& tasks,
                      PairStore& store) {
  store.dir = dir;
  store.networks.assign(spList.size(), PairDigest{});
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

// Requires preparePairStore to have run for this task's species; the prior digest comes from the
// caller, computed from the task's h0List.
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
  return in;
}
