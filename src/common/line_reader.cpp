#include "common/line_reader.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>

LineReader::LineReader(const std::string& file, std::size_t pieceSize)
    : in_(std::fopen(file.c_str(), "rb")) {
  if (!in_) return;
  // A small file needs no buffer of a whole piece (which would cost more to clear than to
  // read the file); the buffer grows if the file does.
  struct stat info {};
  if (fstat(fileno(in_), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) < pieceSize)
    pieceSize = static_cast<std::size_t>(info.st_size) + 1;
  buf_.resize(pieceSize > 0 ? pieceSize : 1);
}

LineReader::~LineReader() {
  if (in_) std::fclose(in_);
}

// Moves the unread rest to the front, grows the buffer when a single line fills it, and reads
// up to the end of the buffer; false when nothing more could be read.
bool LineReader::fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    std::memmove(&buf_[0], buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
  const std::size_t got = std::fread(&buf_[end_], 1, buf_.size() - end_, in_);
  end_ += got;
  if (got == 0) {
    eof_ = true;
    failed_ = std::ferror(in_) != 0;
  }
  return got > 0;
}

bool LineReader::next(std::string_view& line) {
  if (!in_ || failed_) return false;
  std::size_t searched = pos_;
  while (true) {
    const void* nl = std::memchr(buf_.data() + searched, '\n', end_ - searched);
    if (nl) {
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nl) - buf_.data());
      std::size_t length = at - pos_;
      if (length > 0 && buf_[at - 1] == '\r') --length;
      line = std::string_view(buf_.data() + pos_, length);
      pos_ = at + 1;
      ++lineNo_;
      return true;
    }
    const std::size_t scannedLength = end_ - pos_;
    if (!fill()) break;
    searched = pos_ + scannedLength;  // fill() moved the unread rest to the front
  }
  if (failed_ || pos_ == end_) return false;
  line = std::string_view(buf_.data() + pos_, end_ - pos_);
  pos_ = end_;
  ++lineNo_;
  return true;
}
