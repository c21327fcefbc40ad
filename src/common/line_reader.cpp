#include "common/line_reader.h"

#include <algorithm>
#include <cstring>

LineReader::LineReader(const std::string& file, std::size_t pieceSize, Decoding decoding)
    : in_(file, decoding) {
  if (!in_.isOpen()) return;
  // A small file needs no buffer of a whole piece (which would cost more to clear than to
  // read the file); the buffer grows if the file does. Compressed text is a few times larger
  // than its file.
  if (in_.regularFile()) {
    const std::size_t size = in_.fileSize();
    pieceSize =
        std::min(pieceSize, in_.compressed() ? 4 * size + (std::size_t{1} << 16) : size + 1);
  }
  buf_.resize(pieceSize > 0 ? pieceSize : 1);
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
  const std::size_t got = in_.read(&buf_[end_], buf_.size() - end_);
  end_ += got;
  if (got == 0) {
    eof_ = true;
    failed_ = !in_.failure().empty();
  }
  return got > 0;
}

bool LineReader::next(std::string_view& line) {
  if (!in_.isOpen() || failed_) return false;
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

const std::string& LineReader::damageAhead() {
  if (in_.compressed()) {
    pos_ = end_ = 0;
    while (fill()) end_ = 0;
  }
  return in_.failure();
}
