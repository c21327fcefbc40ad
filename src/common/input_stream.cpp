#include "common/input_stream.h"

#include <sys/stat.h>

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
    : in_(std::fopen(file.c_str(), "rb")) {
  if (!in_) return;
  struct stat info {};
  if (fstat(fileno(in_), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      std::fclose(in_);
      in_ = nullptr;
      return;
    }
    regularFile_ = S_ISREG(info.st_mode);
    if (regularFile_) fileSize_ = static_cast<std::size_t>(info.st_size);
  }
  if (decoding == Decoding::plain) return;
  head_.resize(2);
  head_.resize(std::fread(&head_[0], 1, head_.size(), in_));
  if (std::ferror(in_)) failure_ = readFailure();
  if (!startsGzip(head_)) return;
  // A small file needs no piece or block of a megabyte (which would cost more to set up than
  // to inflate the file); a block takes a few times the compressed size.
  const std::size_t piece =
      regularFile_ ? std::clamp(fileSize_, head_.size(), kCompressedPiece) : kCompressedPiece;
  const std::size_t block = regularFile_
                                ? std::clamp(8 * fileSize_, std::size_t{1} << 12, kInflatedBlock)
                                : kInflatedBlock;
  inflater_ = std::make_unique<GzipInflater>(in_, head_, piece);
  head_.clear();
  try {
    ahead_ = std::make_unique<InflateAhead>(*inflater_, block);
  } catch (const std::system_error&) {  // no thread to be had: inflate as the reader asks
  }
}

InputStream::~InputStream() {
  ahead_.reset();  // the thread reads the file until it stops
  inflater_.reset();
  if (in_) std::fclose(in_);
}

std::size_t InputStream::read(char* data, std::size_t size) {
  if (!in_ || !failure_.empty() || size == 0) return 0;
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
  got += std::fread(data + got, 1, size - got, in_);
  if (got == 0 && std::ferror(in_)) failure_ = readFailure();
  return got;
}
