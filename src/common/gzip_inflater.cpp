#include "common/gzip_inflater.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

long readFully(int fd, char* data, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, data + got, size - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

GzipInflater::GzipInflater(int fd, const std::string& head, std::size_t pieceSize)
    : fd_(fd), piece_(std::max(pieceSize, head.size())) {
  std::memcpy(piece_.data(), head.data(), head.size());
  z_.next_in = piece_.data();
  z_.avail_in = static_cast<uInt>(head.size());
  const int rc = inflateInit2(&z_, 16 + MAX_WBITS);  // 16: a gzip wrapper, not zlib's
  if (rc != Z_OK) fail(rc == Z_MEM_ERROR ? "out of memory" : kDamagedGzip);
}

GzipInflater::~GzipInflater() { inflateEnd(&z_); }

std::size_t GzipInflater::read(char* data, std::size_t size) {
  if (done_) return 0;
  z_.next_out = reinterpret_cast<Bytef*>(data);
  z_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, std::size_t{1} << 30));
  const uInt wanted = z_.avail_out;
  while (z_.avail_out > 0 && !done_) {
    if (z_.avail_in == 0 && !inputEnded_ && !refill()) break;
    if (memberEnded_) {
      betweenMembers();
      continue;
    }
    const int rc = inflate(&z_, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      memberEnded_ = true;
    } else if (rc == Z_BUF_ERROR) {
      // No progress without more input (the output has room), and the input has ended.
      if (inputEnded_)
        fail(std::string(kDamagedGzip) + " (the data ends before the compressed stream does)");
    } else if (rc == Z_MEM_ERROR) {
      fail("out of memory");
    } else if (rc != Z_OK) {
      fail(std::string(kDamagedGzip) + (z_.msg ? std::string(" (") + z_.msg + ")" : ""));
    }
  }
  return wanted - z_.avail_out;
}

// Reads the next piece of compressed bytes; false after a read error.
bool GzipInflater::refill() {
  const long got = readFully(fd_, reinterpret_cast<char*>(piece_.data()), piece_.size());
  if (got < 0) {
    fail(std::string("reading failed (") + std::strerror(errno) + ")");
    return false;
  }
  z_.next_in = piece_.data();
  z_.avail_in = static_cast<uInt>(got);
  inputEnded_ = static_cast<std::size_t>(got) < piece_.size();
  return true;
}

// After a member: the end of the input, another member, or zero padding to the end.
void GzipInflater::betweenMembers() {
  if (z_.avail_in == 0) {
    if (inputEnded_) done_ = true;
    return;
  }
  if (!padding_ && z_.next_in[0] == 0x1f) {
    inflateReset(&z_);
    memberEnded_ = false;
    return;
  }
  while (z_.avail_in > 0 && z_.next_in[0] == 0) {
    ++z_.next_in;
    --z_.avail_in;
    padding_ = true;
  }
  if (z_.avail_in > 0)
    fail(std::string(kDamagedGzip) + " (unexpected bytes after the compressed data)");
}

void GzipInflater::fail(const std::string& why) {
  if (failure_.empty()) failure_ = why;
  done_ = true;
}

// What the reader and the thread share. The thread fills the blocks of a ring, the reader
// empties them; block k is blocks[k % kBlocks].
struct InflateAhead::Shared {
  static constexpr std::size_t kBlocks = 4;
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
  };

  Shared(int fd, const std::string& head, std::size_t pieceSize, std::size_t blockSize)
      : inflater(fd, head, pieceSize), blockSize(blockSize) {
    for (Block& b : blocks) b.bytes.reset(new char[blockSize]);  // not cleared: filled first
  }
  ~Shared() {
    if (ownedFd >= 0) ::close(ownedFd);
  }

  void inflateBlocks();

  GzipInflater inflater;  // the thread's alone until it has finished
  const std::size_t blockSize;
  Block blocks[kBlocks];
  int ownedFd = -1;  // closed with the last owner, once the thread runs
  std::mutex lock;   // guards the fields below
  std::condition_variable changed;
  std::size_t filled = 0, emptied = 0;
  bool finished = false, stopping = false, outOfMemory = false;
};

void InflateAhead::Shared::inflateBlocks() {
  try {
    while (true) {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [this] { return filled - emptied < kBlocks || stopping; });
      if (stopping) return;
      Block& block = blocks[filled % kBlocks];  // the reader is past it: the thread's now
      hold.unlock();
      block.size = inflater.read(block.bytes.get(), blockSize);
      hold.lock();
      if (block.size == 0)
        finished = true;
      else
        ++filled;
      hold.unlock();
      changed.notify_all();
      if (block.size == 0) return;
    }
  } catch (const std::bad_alloc&) {  // a failure message did not fit: end as out of memory
    {
      std::lock_guard<std::mutex> hold(lock);
      outOfMemory = finished = true;
    }
    changed.notify_all();
  }
}

InflateAhead::InflateAhead(int fd, const std::string& head, std::size_t pieceSize,
                           std::size_t blockSize)
    : shared_(std::make_shared<Shared>(fd, head, pieceSize, blockSize)) {
  std::thread([shared = shared_] { shared->inflateBlocks(); }).detach();
  shared_->ownedFd = fd;  // the thread runs: the file is the shared state's from here on
}

InflateAhead::~InflateAhead() {
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->stopping = true;
  }
  shared_->changed.notify_all();
}

std::size_t InflateAhead::read(char* data, std::size_t size) {
  Shared& s = *shared_;
  std::unique_lock<std::mutex> hold(s.lock);
  s.changed.wait(hold, [&s] { return s.emptied < s.filled || s.finished; });
  if (s.emptied == s.filled) return 0;                           // finished, and every block read
  Shared::Block& block = s.blocks[s.emptied % Shared::kBlocks];  // the thread leaves it alone
  hold.unlock();
  const std::size_t n = std::min(size, block.size - readPos_);
  std::memcpy(data, block.bytes.get() + readPos_, n);
  readPos_ += n;
  if (readPos_ == block.size) {
    readPos_ = 0;
    hold.lock();
    ++s.emptied;
    hold.unlock();
    s.changed.notify_all();
  }
  return n;
}

std::string InflateAhead::failure() {
  std::lock_guard<std::mutex> hold(shared_->lock);
  if (!shared_->finished) return "";
  return shared_->outOfMemory ? "out of memory" : shared_->inflater.failure();
}
