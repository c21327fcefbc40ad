// Inflating gzip data as it is read: the members of a stream one after the other, and a
// second thread that inflates a few blocks ahead of the reader, so inflating and the reader's
// parsing share the time on two cores instead of adding up.
#pragma once

#include <zlib.h>

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Condition text of a failure to inflate; the reason follows in parentheses.
constexpr const char* kDamagedGzip = "damaged or truncated gzip data";

// Inflates the gzip members of a stream one after the other (as gzip itself does for files
// joined with cat); zero bytes after the last member are padding, anything else is damage.
class GzipInflater {
 public:
  // Reads `in` (not owned) after `head`, the bytes already read from it, `pieceSize`
  // compressed bytes at a time (at least the head's size).
  GzipInflater(std::FILE* in, const std::string& head, std::size_t pieceSize);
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

  std::FILE* in_;
  std::vector<Bytef> piece_;
  z_stream z_{};
  bool inputEnded_ = false, memberEnded_ = false, padding_ = false, done_ = false;
  std::string failure_;
};

// A GzipInflater run on a thread of its own, a few blocks ahead of the reader. The reader and
// the thread meet only under one lock, when a block changes hands.
class InflateAhead {
 public:
  // Starts the thread on `inflater`, which must outlive this (std::system_error when no thread
  // can be started); `blockSize` bytes of inflated data change hands at a time.
  InflateAhead(GzipInflater& inflater, std::size_t blockSize);
  // Stops the thread (it finishes the block it is inflating) and waits for it.
  ~InflateAhead();
  InflateAhead(const InflateAhead&) = delete;
  InflateAhead& operator=(const InflateAhead&) = delete;

  // As GzipInflater::read: waits for the thread when it has no block ready.
  std::size_t read(char* data, std::size_t size);
  // After read() returned 0: the inflater's failure, or "out of memory" when the thread ran
  // out of it.
  std::string failure();

 private:
  static constexpr std::size_t kBlocks = 4;
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };
  void inflateBlocks();

  GzipInflater& inflater_;  // the thread's alone until it has finished
  const std::size_t blockSize_;
  Block blocks_[kBlocks];    // a ring: the thread fills, the reader empties
  std::size_t readPos_ = 0;  // the reader's position in its block
  std::mutex lock_;          // guards the fields below
  std::condition_variable changed_;
  std::size_t filled_ = 0, emptied_ = 0;  // blocks so far; block k is blocks_[k % kBlocks]
  bool finished_ = false, stopping_ = false, outOfMemory_ = false;
  std::thread thread_;
};
