#include "common/input_stream.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kCompressedPiece = std::size_t{1} << 20;

std::string readFailure() { return std::string("reading failed (") + std::strerror(errno) + ")"; }

bool startsGzip(const std::string& head) {
  return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1f &&
         static_cast<unsigned char>(head[1]) == 0x8b;
}

}  // namespace

// Inflates the gzip members of a stream one after the other (as gzip itself does for files
// joined with cat); zero bytes after the last member are padding, anything else is damage.
class GzipInflater {
 public:
  GzipInflater(std::FILE* in, const std::string& head) : in_(in), piece_(kCompressedPiece) {
    std::memcpy(piece_.data(), head.data(), head.size());
    z_.next_in = piece_.data();
    z_.avail_in = static_cast<uInt>(head.size());
    const int rc = inflateInit2(&z_, 16 + MAX_WBITS);  // 16: a gzip wrapper, not zlib's
    if (rc != Z_OK) fail(rc == Z_MEM_ERROR ? "out of memory" : kDamagedGzip);
  }
  ~GzipInflater() { inflateEnd(&z_); }
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;

  const std::string& failure() const { return failure_; }

  std::size_t read(char* data, std::size_t size) {
    if (done_) return 0;
    z_.next_out = reinterpret_cast<Bytef*>(data);
    z_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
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

 private:
  // Reads the next piece of compressed bytes; false after a read error (failure() tells).
  bool refill() {
    const std::size_t got = std::fread(piece_.data(), 1, piece_.size(), in_);
    z_.next_in = piece_.data();
    z_.avail_in = static_cast<uInt>(got);
    if (got < piece_.size()) {
      if (std::ferror(in_)) {
        fail(readFailure());
        return false;
      }
      inputEnded_ = true;
    }
    return true;
  }

  // After a member: the end of the input, another member, or zero padding to the end.
  void betweenMembers() {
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

  void fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
    done_ = true;
  }

  std::FILE* in_;
  std::vector<Bytef> piece_;
  z_stream z_{};
  bool inputEnded_ = false, memberEnded_ = false, padding_ = false, done_ = false;
  std::string failure_;
};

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
  inflater_ = std::make_unique<GzipInflater>(in_, head_);
  head_.clear();
}

InputStream::~InputStream() {
  inflater_.reset();
  if (in_) std::fclose(in_);
}

std::size_t InputStream::read(char* data, std::size_t size) {
  if (!in_ || !failure_.empty() || size == 0) return 0;
  if (inflater_) {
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
