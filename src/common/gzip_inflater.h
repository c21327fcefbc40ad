// Inflating gzip data as it is read: the members of a stream one after the other, and a
// second thread that inflates a few blocks ahead of the reader, so inflating and the reader's
// parsing share the time on two cores instead of adding up.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Condition text of a failure to inflate; the reason follows in parentheses.
constexpr const char* kDamagedGzip = "damaged or truncated gzip data";

// Reads `size` bytes from the file descriptor `fd` into `data`, fewer only at the end of the
// input; -1 after a read error (errno tells).
long readFully(int fd, char* data, std::size_t size);

// Inflates the gzip members of a stream one after the other (as gzip itself does for files
// joined with cat); zero bytes after the last member are padding, anything else is damage.
class GzipInflater {
 public:
  // Reads the file descriptor `fd` (not owned) after `head`, the bytes already read from it,
  // `pieceSize` compressed bytes at a time.
  GzipInflater(int fd, const std::string& head, std::size_t pieceSize);
  ~GzipInflater();
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;

  // Inflates up to `size` bytes into `data`; returns the count, which is less than `size` only
  // at the end of the data or after a failure (failure() tells).
  std::size_t read(char* data, std::size_t size);
  // "" while all is well, else "damaged or truncated gzip data (<reason>)", "reading failed
  // (<reason>)" or "out of memory".
  const std::string& failure() const { return failure_; }

 private:
  bool refill();
  void betweenMembers();
  void fail(const std::string& why);

  int fd_;
  std::vector<Bytef> piece_;
  z_stream z_{};
  bool inputEnded_ = false, memberEnded_ = false, padding_ = false, done_ = false;
  std::string failure_;
};

// A GzipInflater on a thread of its own, a few blocks ahead of the reader; the two meet only
// under one lock, when a block changes hands. The thread is never waited for: told to stop,
// it ends after the block in hand, and the last of the two to leave frees what they share and
// closes the file. So a run that stops (exit) while the thread waits on a pipe neither hangs
// nor leaves a thread behind to be joined.
class InflateAhead {
 public:
  // Starts the thread on the file descriptor `fd` after `head`, as GzipInflater; takes `fd`
  // once the thread runs (std::system_error, and `fd` left to the caller, when no thread can be
  // started). `blockSize` bytes of inflated data change hands at a time.
  InflateAhead(int fd, const std::string& head, std::size_t pieceSize, std::size_t blockSize);
  ~InflateAhead();
  InflateAhead(const InflateAhead&) = delete;
  InflateAhead& operator=(const InflateAhead&) = delete;

  // As GzipInflater::read: waits for the thread when it has no block ready.
  std::size_t read(char* data, std::size_t size);
  // After read() returned 0: the inflater's failure, or "out of memory" when the thread ran
  // out of it.
  std::string failure();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::size_t readPos_ = 0;  // the reader's position in its block
};
