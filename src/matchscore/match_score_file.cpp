#include "matchscore/match_score_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/fail.h"
#include "common/text_file.h"

namespace {
constexpr const char* kNotExist = "The match score file is not exist~!!!\n";
constexpr const char* kEmpty = "The match score file is empty~!!!\n";
constexpr const char* kWriteFailed = "could not be written completely";
constexpr std::size_t kLongestLine = 198;

// Writes all of `size` bytes; false when the file refuses some.
bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// Puts the slices of text into the file in slice order, whichever thread formats which. A
// thread whose slice is not next sleeps until it is: on a machine where other jobs hold a
// core, a spinning waiter would take the time that the thread it waits for needs.
class SliceWriter {
 public:
  explicit SliceWriter(int fd) : fd_(fd) {}

  // Waits until the slices before `slice` are written, writes `text` unless a write failed
  // already, then lets the next slice go.
  void write(std::size_t slice, const char* text, std::size_t size) {
    bool failed = false;
    {
      std::unique_lock<std::mutex> hold(lock_);
      turn_.wait(hold, [this, slice] { return next_ == slice; });
      failed = failed_;
    }
    // No other thread passes its wait before next_ moves on: one write at a time, in order.
    if (!failed) failed = !writeAll(fd_, text, size);
    {
      std::lock_guard<std::mutex> hold(lock_);
      failed_ = failed;
      ++next_;
    }
    turn_.notify_all();
  }

  // Whether some write failed; a thread reads it to skip formatting that would be lost.
  bool failed() {
    std::lock_guard<std::mutex> hold(lock_);
    return failed_;
  }

 private:
  const int fd_;
  std::mutex lock_;
  std::condition_variable turn_;
  std::size_t next_ = 0;
  bool failed_ = false;
};

// Where the lines go: for a regular file (or a new one), an unnamed file in its directory that
// takes the name only once complete, so that no half-written file ever carries the name, not
// even when the process is killed. An earlier file of that name is removed as the new one is
// opened, as truncating it would lose it, so that the system need not hold both. Otherwise (a
// link to a device, a directory without unnamed files) the file itself, truncated. fd < 0 when
// neither can be opened for writing.
struct Destination {
  int fd = -1;
  bool unnamed = false;
};

Destination openDestination(const std::string& file) {
  struct stat st {};
  const bool exists = ::lstat(file.c_str(), &st) == 0;
  if (!exists || S_ISREG(st.st_mode)) {
    // A file that may not be written is left alone, as opening it for writing would fail.
    if (exists) {
      const int probe = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
      if (probe < 0) return Destination{};
      ::close(probe);
    }
    const std::size_t slash = file.rfind('/');
    const std::string dir =
        slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0 && (!exists || ::unlink(file.c_str()) == 0)) return Destination{fd, true};
    if (fd >= 0) ::close(fd);
  }
  return Destination{::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), false};
}

// Gives the complete unnamed file `fd` the name `file`.
bool nameFile(int fd, const std::string& file) {
  if (::linkat(fd, "", AT_FDCWD, file.c_str(), AT_EMPTY_PATH) == 0) return true;
  // Without the privilege for the call above, the link goes through the descriptor's path.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The identifiers laid out for copying with fixed-size moves: each in a 16-byte slot followed
// by the blank that separates it from the next field. Empty when an identifier is too long.
struct IdSlots {
  static constexpr std::size_t kWidth = 16;
  std::vector<char> bytes;
  std::vector<unsigned char> length;  // of identifier and blank

  explicit IdSlots(const VecStr& idList) {
    for (const std::string& id : idList)
      if (id.size() >= kWidth) return;
    bytes.assign(idList.size() * kWidth, ' ');
    length.resize(idList.size());
    for (std::size_t i = 0; i < idList.size(); ++i) {
      idList[i].copy(bytes.data() + i * kWidth, idList[i].size());
      length[i] = static_cast<unsigned char>(idList[i].size() + 1);
    }
  }
};

// Formats the lines of entries [from, to) into `text` (grown when needed) and returns their
// length.
std::size_t formatLines(const PairEntry* from, const PairEntry* to, const VecStr& idList,
                        const IdSlots& slots, std::vector<char>& text) {
  std::size_t used = 0;
  if (!slots.bytes.empty()) {
    constexpr std::size_t kMost = 2 * IdSlots::kWidth + kRealChars + 1;
    for (const PairEntry* e = from; e != to; ++e) {
      if (text.size() - used < kMost) text.resize(std::max(2 * text.size(), used + kMost));
      char* p = text.data() + used;
      const std::size_t a = static_cast<std::size_t>(e->first);
      const std::size_t b = static_cast<std::size_t>(e->second);
      std::memcpy(p, slots.bytes.data() + a * IdSlots::kWidth, IdSlots::kWidth);
      p += slots.length[a];
      std::memcpy(p, slots.bytes.data() + b * IdSlots::kWidth, IdSlots::kWidth);
      p += slots.length[b];
      p = writeReal(p, e->value);
      *p++ = '\n';
      used = static_cast<std::size_t>(p - text.data());
    }
    return used;
  }
  for (const PairEntry* e = from; e != to; ++e) {
    const std::string& a = idList[static_cast<std::size_t>(e->first)];
    const std::string& b = idList[static_cast<std::size_t>(e->second)];
    const std::size_t most = a.size() + b.size() + 3 + kRealChars;
    if (text.size() - used < most) text.resize(std::max(2 * text.size(), used + most));
    char* p = text.data() + used;
    std::memcpy(p, a.data(), a.size());
    p += a.size();
    *p++ = ' ';
    std::memcpy(p, b.data(), b.size());
    p += b.size();
    *p++ = ' ';
    p = writeReal(p, e->value);
    *p++ = '\n';
    used = static_cast<std::size_t>(p - text.data());
  }
  return used;
}

int knownNode(const std::string& file, std::size_t lineNo, std::string_view token,
              const StrHash2Int& id2idx) {
  const std::string id(token);
  const auto it = id2idx.find(id);
  if (it == id2idx.end())
    failInput(file, "line " + std::to_string(lineNo) + ": identifier '" + id +
                        "' is not a node of the data");
  return it->second;
}
}  // namespace

void writeOutScores(const PairTable& matchScores, const VecStr& idList, const std::string& file,
                    int threadCount, std::size_t sliceEntries) {
  const Destination dest = openDestination(file);
  if (dest.fd < 0) return;
  const int fd = dest.fd;
  const std::size_t count = matchScores.entries.size();
  const std::size_t step = std::max<std::size_t>(sliceEntries, 1);
  const std::size_t slices = (count + step - 1) / step;
  const PairEntry* const entries = matchScores.entries.data();
  const IdSlots slots(idList);
  SliceWriter out(fd);
  // Slice s goes to thread s % team; each thread formats into its own buffer and hands it to
  // the file in turn, while the other threads go on formatting.
#pragma omp parallel num_threads(std::max(threadCount, 1)) default(none) \
    firstprivate(count, step, slices, entries) shared(idList, slots, out)
  {
    std::vector<char> text;  // this thread's slice, grown to the longest one
#pragma omp for schedule(static, 1)
    for (std::size_t s = 0; s < slices; ++s) {
      const std::size_t length =
          out.failed() ? 0
                       : formatLines(entries + s * step, entries + std::min(count, (s + 1) * step),
                                     idList, slots, text);
      out.write(s, text.data(), length);
    }
  }
  // The region is over: no thread writes any more when the file is named or removed. A failed
  // write leaves no file of that name.
  bool complete = !out.failed() && (!dest.unnamed || nameFile(fd, file));
  complete = ::close(fd) == 0 && complete;
  if (!complete) {
    std::remove(file.c_str());
    failInput(file, kWriteFailed);
  }
}

void readMatchScoreFile(const std::string& file, const VecStr& idList, const StrHash2Int& id2idx,
                        PairTable& matchScores) {
  std::FILE* in = std::fopen(file.c_str(), "r");
  if (!in) failRun(kNotExist);
  const int first = std::fgetc(in);
  if (first == EOF || first == ' ' || first == '\t') failRun(kEmpty);
  std::ungetc(first, in);

  char* line = nullptr;
  std::size_t capacity = 0;
  std::size_t lineNo = 0;
  std::string lastFirst;
  int lastFirstNode = -1;
  for (ssize_t got; (got = getline(&line, &capacity, in)) >= 0;) {
    ++lineNo;
    std::size_t length = static_cast<std::size_t>(got);
    if (length > 0 && line[length - 1] == '\n') --length;
    if (length > kLongestLine) break;  // the rest of the file is not read
    TokenScanner fields{std::string_view(line, length)};
    std::string_view a, b, s;
    if (!fields.next(a)) continue;  // blank line
    if (fields.next(b)) fields.next(s);
    auto fail = [&](const std::string& what) {
      failInput(file, "line " + std::to_string(lineNo) + ": " + what);
    };
    if (b.empty()) fail("second identifier missing");
    if (s.empty()) fail("score missing");
    // A written file holds every partner of one node in a row: look the first one up once.
    if (a != lastFirst) {
      lastFirstNode = knownNode(file, lineNo, a, id2idx);
      lastFirst.assign(a.data(), a.size());
    }
    const int na = lastFirstNode;
    const int nb = knownNode(file, lineNo, b, id2idx);
    double score = 0.0;
    if (!parseReal(s, score) || !std::isfinite(score))
      fail("score '" + std::string(s) + "' is not a number");
    // Dense indices follow identifier order: the smaller index is the smaller identifier.
    if (na < nb)
      addPair(matchScores, na, nb, score);
    else
      addPair(matchScores, nb, na, score);
  }
  std::free(line);
  std::fclose(in);
  finalizePairs(matchScores, static_cast<int>(idList.size()));
}
