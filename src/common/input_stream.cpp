#include "common/input_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/gzip_inflater.h"

namespace {

constexpr std::size_t kCompressedPiece = std::size_t{1} << 20;
constexpr std::size_t kInflatedBlock = std::size_t{1} << 20;

std::string readFailure() { return std::string("reading failed (") + std::strerror(errno) + ")"; }

bool startsGzip(const std::string& head) {
  return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1f &&
         static_cast<unsigned char>(head[1]) == 0x8b;
}

}  // namespace

InputStream::InputStream(const std::string& file, Decoding decoding)
    : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (fd_ < 0) return;
  struct stat info {};
  if (fstat(fd_, &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    regularFile_ = S_ISREG(info.st_mode);
    if (regularFile_) fileSize_ = static_cast<std::size_t>(info.st_size);
  }
  if (decoding == Decoding::plain) return;
  head_.resize(2);
  const long got = readFully(fd_, &head_[0], head_.size());
  head_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  if (got < 0) failure_ = readFailure();
  if (!startsGzip(head_)) return;
  // A small file needs no piece or block of a megabyte (which would cost more to set up than
  // to inflate the file); a block takes a few times the compressed size.
  const std::size_t piece =
      regularFile_ ? std::clamp(fileSize_, head_.size(), kCompressedPiece) : kCompressedPiece;
  const std::size_t block = regularFile_
                                ? std::clamp(8 * fileSize_, std::size_t{1} << 12, kInflatedBlock)
                                : kInflatedBlock;
  compressed_ = true;
  try {
    ahead_ = std::make_unique<InflateAhead>(fd_, head_, piece, block);
    fd_ = -1;                           // the inflating thread's now
  } catch (const std::system_error&) {  // no thread to be had: inflate as the reader asks
    inflater_ = std::make_unique<GzipInflater>(fd_, head_, piece);
  }
  head_.clear();
}

InputStream::~InputStream() {
  ahead_.reset();  // the thread closes the file when it ends
  inflater_.reset();
  if (fd_ >= 0) ::close(fd_);
}

std::size_t InputStream::read(char* data, std::size_t size) {
  if (!isOpen() || !failure_.empty() || size == 0) return 0;
  if (ahead_) {
    const std::size_t got = ahead_->read(data, size);
    if (got == 0) failure_ = ahead_->failure();
    return got;
  }
  if (inflater_) {  // inflated here when no thread could be started
    const std::size_t got = inflater_->read(data, size);
    if (got == 0) failure_ = inflater_->failure();
    return got;
  }
  std::size_t got = 0;
  if (headPos_ < head_.size()) {
    got = std::min(size, head_.size() - headPos_);
    std::memcpy(data, head_.data() + headPos_, got);
    headPos_ += got;
    if (got == size) return got;
  }
  const long more = readFully(fd_, data + got, size - got);
  if (more < 0) {
    if (got == 0) failure_ = readFailure();
    return got;
  }
  return got + static_cast<std::size_t>(more);
}
