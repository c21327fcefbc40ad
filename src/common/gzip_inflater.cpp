#include "common/gzip_inflater.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

GzipInflater::GzipInflater(std::FILE* in, const std::string& head, std::size_t pieceSize)
    : in_(in), piece_(std::max(pieceSize, head.size())) {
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
  const std::size_t got = std::fread(piece_.data(), 1, piece_.size(), in_);
  z_.next_in = piece_.data();
  z_.avail_in = static_cast<uInt>(got);
  if (got < piece_.size()) {
    if (std::ferror(in_)) {
      fail(std::string("reading failed (") + std::strerror(errno) + ")");
      return false;
    }
    inputEnded_ = true;
  }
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

InflateAhead::InflateAhead(GzipInflater& inflater, std::size_t blockSize)
    : inflater_(inflater), blockSize_(blockSize) {
  for (Block& b : blocks_) b.bytes.reset(new char[blockSize_]);  // not cleared: filled first
  thread_ = std::thread([this] { inflateBlocks(); });
}

InflateAhead::~InflateAhead() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void InflateAhead::inflateBlocks() {
  try {
    while (true) {
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait(hold, [this] { return filled_ - emptied_ < kBlocks || stopping_; });
      if (stopping_) return;
      Block& block = blocks_[filled_ % kBlocks];  // the reader is past it: the thread's now
      hold.unlock();
      block.size = inflater_.read(block.bytes.get(), blockSize_);
      hold.lock();
      if (block.size == 0)
        finished_ = true;
      else
        ++filled_;
      hold.unlock();
      changed_.notify_all();
      if (block.size == 0) return;
    }
  } catch (const std::bad_alloc&) {  // a failure message did not fit: end as out of memory
    std::lock_guard<std::mutex> hold(lock_);
    outOfMemory_ = finished_ = true;
  }
  changed_.notify_all();
}

std::size_t InflateAhead::read(char* data, std::size_t size) {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return emptied_ < filled_ || finished_; });
  if (emptied_ == filled_) return 0;           // finished, and every block read
  Block& block = blocks_[emptied_ % kBlocks];  // the thread leaves it alone until emptied
  hold.unlock();
  const std::size_t n = std::min(size, block.size - readPos_);
  std::memcpy(data, block.bytes.get() + readPos_, n);
  readPos_ += n;
  if (readPos_ == block.size) {
    readPos_ = 0;
    hold.lock();
    ++emptied_;
    hold.unlock();
    changed_.notify_all();
  }
  return n;
}

std::string InflateAhead::failure() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!finished_) return "";
  return outOfMemory_ ? "out of memory" : inflater_.failure();
}
