#include "matchscore/store/pair_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "common/output_file.h"

// Entries hold their numbers in the machine's byte order, which the header fixes as
// little-endian: an entry stays valid on any machine of the kind the program runs on.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pair store entries are little-endian");

namespace {
constexpr char kMagic[8] = {'t', 'd', 'r', 'l', 'p', 'a', 'i', 'r'};
// Layout 2 adds the best scores of the pair's proteins after the names.
constexpr std::uint32_t kPlainFormat = 1;
constexpr std::uint32_t kBestsFormat = 2;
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
constexpr std::size_t kHeaderBytes = 108;

void put(std::string& out, const void* data, std::size_t bytes) {
  out.append(static_cast<const char*>(data), bytes);
}
template <typename T>
void put(std::string& out, T value) {
  put(out, &value, sizeof value);
}
template <typename T>
T take(const char*& in) {
  T value;
  std::memcpy(&value, in, sizeof value);
  in += sizeof value;
  return value;
}

std::string packHeader(const PairInputs& in, std::uint64_t count, std::uint32_t format) {
  std::string out;
  put(out, kMagic, sizeof kMagic);
  put(out, format);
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

// The checksum of an entry's bytes, in the order they stand in the file.
class Checksum {
 public:
  Checksum() : state_(XXH3_createState(), XXH3_freeState) {
    if (!state_) throw std::bad_alloc();
    XXH3_64bits_reset(state_.get());
  }
  void add(const void* data, std::size_t bytes) { XXH3_64bits_update(state_.get(), data, bytes); }
  std::uint64_t value() const { return XXH3_64bits_digest(state_.get()); }

 private:
  std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state_;
};

// Reads exactly `bytes` bytes; false when the file ends first or cannot be read.
bool readFully(int fd, void* data, std::size_t bytes) {
  char* at = static_cast<char*>(data);
  while (bytes > 0) {
    const ssize_t got = ::read(fd, at, bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    bytes -= static_cast<std::size_t>(got);
  }
  return true;
}

struct FileHandle {
  int fd = -1;
  ~FileHandle() {
    if (fd >= 0) close(fd);
  }
};

// An entry being read: its file, its length and the checksum of the bytes read so far.
struct EntryReader {
  FileHandle in;
  std::uint64_t size = 0;
  Checksum sum;
  std::string& problem;

  explicit EntryReader(std::string& p) : problem(p) {}
  // Reads `bytes` bytes into `data` and adds them to the checksum; false, with the problem
  // said, when the file ends first.
  bool take(void* data, std::size_t bytes) {
    if (!readFully(in.fd, data, bytes)) {
      problem = "cannot be read whole";
      return false;
    }
    sum.add(data, bytes);
    return true;
  }
};

// Opens the entry `file`; `missing` or `damaged` when there is none to read, else `loaded`.
EntryState openEntry(const std::string& file, EntryReader& entry) {
  entry.in.fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (entry.in.fd < 0) {
    if (errno == ENOENT) return EntryState::missing;
    entry.problem = "cannot be read (" + std::string(std::strerror(errno)) + ")";
    return EntryState::damaged;
  }
  struct stat info {};
  if (fstat(entry.in.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    entry.problem = "is not a regular file";
    return EntryState::damaged;
  }
  entry.size = static_cast<std::uint64_t>(info.st_size);
  return EntryState::loaded;
}

// The bytes of the proteins' best scores in an entry of header `h`.
std::uint64_t bestsBytes(const Header& h) {
  return h.format == kBestsFormat ? sizeof(double) * (std::uint64_t{h.nodes1} + h.nodes2) : 0;
}

// What differs between the entry's inputs `stored` and `inputs`; the best scores are read for a
// changed prior when they can explain it (the reader stands right after the names).
void describeChange(EntryReader& entry, const Header& h, const PairInputs& stored,
                    const PairInputs& inputs, EntryChange& change) {
  change.stored = stored;
  change.species = stored.species1 != inputs.species1 || stored.species2 != inputs.species2;
  change.network1 = stored.nodes1 != inputs.nodes1 || stored.network1 != inputs.network1;
  change.network2 = stored.nodes2 != inputs.nodes2 || stored.network2 != inputs.network2;
  change.K = stored.K != inputs.K;
  change.alpha = std::memcmp(&stored.alpha, &inputs.alpha, sizeof stored.alpha) != 0;
  change.maxveclen = stored.maxveclen != inputs.maxveclen;
  change.method = stored.form != inputs.form || stored.method != inputs.method;
  change.prior = stored.prior != inputs.prior;
  if (!change.prior || change.species || change.network1 || change.network2 ||
      h.format != kBestsFormat || inputs.best1.size() != h.nodes1 ||
      inputs.best2.size() != h.nodes2 ||
      kHeaderBytes + h.nameBytes1 + h.nameBytes2 + bestsBytes(h) > entry.size)
    return;
  std::vector<double> best(std::size_t{h.nodes1} + h.nodes2);
  if (!best.empty() && !entry.take(best.data(), best.size() * sizeof(double))) return;
  change.bestsStored = true;
  for (std::size_t u = 0; u < best.size(); ++u) {
    const double now = u < h.nodes1 ? inputs.best1[u] : inputs.best2[u - h.nodes1];
    if (now > best[u]) change.raised.push_back(static_cast<int>(u));
    if (now < best[u]) ++change.fallen;
  }
}

// Reads the header and the names into `h` and `stored`; `loaded` when they match `inputs` and
// the file is as long as they say. A stale entry fills `change` when given.
EntryState readStoredInputs(EntryReader& entry, const PairInputs& inputs, Header& h,
                            PairInputs& stored, EntryChange* change) {
  const std::uint64_t size = entry.size;
  char raw[kHeaderBytes];
  if (size < kHeaderBytes + sizeof(std::uint64_t) || !entry.take(raw, sizeof raw)) {
    entry.problem = "cut: " + std::to_string(size) + " bytes, less than an entry's header";
    return EntryState::damaged;
  }
  h = unpackHeader(raw);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
    entry.problem = "does not begin as an entry does";
    return EntryState::damaged;
  }
  if (h.format != kPlainFormat && h.format != kBestsFormat) {  // another program's layout
    if (change) change->layout = true;
    return EntryState::stale;
  }
  const std::uint64_t names = std::uint64_t{h.nameBytes1} + h.nameBytes2;
  if (h.nameBytes1 > kLongestName || h.nameBytes2 > kLongestName ||
      kHeaderBytes + names + sizeof(std::uint64_t) > size) {
    entry.problem = "cut: " + std::to_string(size) + " bytes, less than its header says";
    return EntryState::damaged;
  }
  stored.species1.resize(h.nameBytes1);
  stored.species2.resize(h.nameBytes2);
  if (!entry.take(stored.species1.data(), h.nameBytes1) ||
      !entry.take(stored.species2.data(), h.nameBytes2))
    return EntryState::damaged;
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
  if (!(stored == inputs)) {
    if (change) describeChange(entry, h, stored, inputs, *change);
    return EntryState::stale;
  }

  const std::uint64_t pairs = std::uint64_t{h.nodes1} * h.nodes2;
  const std::uint64_t expected =
      kHeaderBytes + names + bestsBytes(h) + std::uint64_t{12} * h.count + sizeof(std::uint64_t);
  if (h.count > pairs || size != expected) {
    entry.problem = h.count > pairs
                        ? "holds more scores than its species have node pairs"
                        : (size < expected ? "cut: " : "extended: ") + std::to_string(size) +
                              " bytes where its header gives " + std::to_string(h.count) +
                              " scores in " + std::to_string(expected) + " bytes";
    return EntryState::damaged;
  }
  return EntryState::loaded;
}

// Reads the `count` keys, each checked to follow the one before and to name a node pair of the
// species, into `loaded`'s column starts and rows (sized for them); with no `loaded`, only
// checks them.
bool readKeys(EntryReader& entry, const Header& h, std::size_t count, TaskScores* loaded) {
  const std::size_t N1 = h.nodes1, N2 = h.nodes2;
  const std::uint64_t pairs = std::uint64_t{h.nodes1} * h.nodes2;
  std::uint32_t* rows = loaded ? loaded->rows.as<std::uint32_t>() : nullptr;
  std::vector<std::uint32_t> keys(std::min(count, kKeyChunk));
  std::uint64_t next = 0;  // the smallest key the next one may be
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(kKeyChunk, count - done);
    if (!entry.take(keys.data(), n * sizeof(std::uint32_t))) return false;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t key = keys[i];
      if (key < next || key >= pairs) {
        entry.problem = "holds a score out of order or out of range (position " +
                        std::to_string(done + i) + ")";
        return false;
      }
      next = key + 1;
      if (!loaded) continue;
      ++loaded->colStart[static_cast<std::size_t>(key / N2) + 1];
      rows[done + i] = static_cast<std::uint32_t>(key % N2);
    }
    done += n;
  }
  if (loaded)
    for (std::size_t c = 0; c < N1; ++c) loaded->colStart[c + 1] += loaded->colStart[c];
  return true;
}

// Reads `bytes` bytes into the checksum, a chunk at a time, keeping none of them.
bool readThrough(EntryReader& entry, std::uint64_t bytes) {
  std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, kKeyChunk * 8)));
  while (bytes > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, chunk.size()));
    if (!entry.take(chunk.data(), n)) return false;
    bytes -= n;
  }
  return true;
}

// Reads the checksum at the end of the entry and compares it with that of the bytes read.
bool checksumHolds(EntryReader& entry) {
  const std::uint64_t expected = entry.sum.value();
  std::uint64_t checksum = 0;
  if (readFully(entry.in.fd, &checksum, sizeof checksum) && checksum == expected) return true;
  entry.problem = "checksum mismatch: the entry changed after it was written";
  return false;
}
}  // namespace

bool PairInputs::operator==(const PairInputs& o) const {
  // alpha compares by its bits: the scores of 0.9 and of the nearest other double may differ.
  return species1 == o.species1 && species2 == o.species2 && nodes1 == o.nodes1 &&
         nodes2 == o.nodes2 && network1 == o.network1 && network2 == o.network2 &&
         prior == o.prior && K == o.K && std::memcmp(&alpha, &o.alpha, sizeof alpha) == 0 &&
         maxveclen == o.maxveclen && form == o.form && method == o.method;
}

namespace {
// Reads the entry `file` through, checking everything: its scores go to `scores` when given
// (which is left as it is unless the entry loads), else none is kept. A stale entry fills
// `change` when given.
EntryState readEntry(const std::string& file, const PairInputs& inputs, TaskScores* scores,
                     std::string& problem, EntryChange* change) {
  EntryReader entry(problem);
  EntryState state = openEntry(file, entry);
  if (state != EntryState::loaded) return state;
  Header h{};
  PairInputs stored;
  state = readStoredInputs(entry, inputs, h, stored, change);
  if (state != EntryState::loaded) return state;
  // The best scores only explain a change: read past them, into the checksum.
  if (!readThrough(entry, bestsBytes(h))) return EntryState::damaged;

  const std::size_t count = static_cast<std::size_t>(h.count);
  TaskScores loaded;
  if (scores) {
    loaded.colStart.assign(std::size_t{h.nodes1} + 1, 0);
    loaded.rows = BigBuffer(count * sizeof(std::uint32_t));
    loaded.values = BigBuffer(count * sizeof(double));
    loaded.count = count;
  }
  const bool whole = readKeys(entry, h, count, scores ? &loaded : nullptr) &&
                     (scores ? entry.take(loaded.values.as<char>(), count * sizeof(double))
                             : readThrough(entry, h.count * sizeof(double))) &&
                     checksumHolds(entry);
  if (!whole) return EntryState::damaged;
  if (scores) *scores = std::move(loaded);
  return EntryState::loaded;
}
}  // namespace

EntryState loadPairEntry(const std::string& file, const PairInputs& inputs, TaskScores& scores,
                         std::string& problem, EntryChange* change) {
  return readEntry(file, inputs, &scores, problem, change);
}

EntryState checkPairEntry(const std::string& file, const PairInputs& inputs, std::string& problem,
                          EntryChange* change) {
  return readEntry(file, inputs, nullptr, problem, change);
}

bool storePairEntry(const std::string& file, const PairInputs& inputs, const TaskScores& scores) {
  OutputFile out(file, true);  // on the disk before it takes its name
  if (!out.isOpen()) return false;
  Checksum sum;
  auto write = [&](const void* data, std::size_t bytes) {
    sum.add(data, bytes);
    return out.write(static_cast<const char*>(data), bytes);
  };
  const bool withBests =
      inputs.best1.size() == inputs.nodes1 && inputs.best2.size() == inputs.nodes2;
  const std::string header =
      packHeader(inputs, scores.count, withBests ? kBestsFormat : kPlainFormat);
  write(header.data(), header.size());
  write(inputs.species1.data(), inputs.species1.size());
  write(inputs.species2.data(), inputs.species2.size());
  if (withBests) {
    if (!inputs.best1.empty()) write(inputs.best1.data(), inputs.best1.size() * sizeof(double));
    if (!inputs.best2.empty()) write(inputs.best2.data(), inputs.best2.size() * sizeof(double));
  }
  const std::uint32_t* rows = scores.rows.as<std::uint32_t>();
  std::vector<std::uint32_t> keys;
  keys.reserve(std::min(scores.count, kKeyChunk));
  const std::size_t N1 = scores.colStart.empty() ? 0 : scores.colStart.size() - 1;
  for (std::size_t c = 0; c < N1; ++c) {
    for (std::size_t e = scores.colStart[c]; e < scores.colStart[c + 1]; ++e) {
      keys.push_back(static_cast<std::uint32_t>(c * inputs.nodes2 + rows[e]));
      if (keys.size() == kKeyChunk) {
        write(keys.data(), keys.size() * sizeof(std::uint32_t));
        keys.clear();
      }
    }
  }
  if (!keys.empty()) write(keys.data(), keys.size() * sizeof(std::uint32_t));
  if (scores.count > 0) write(scores.values.as<char>(), scores.count * sizeof(double));
  const std::uint64_t checksum = sum.value();
  out.write(reinterpret_cast<const char*>(&checksum), sizeof checksum);
  return out.commit();
}
