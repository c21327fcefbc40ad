// A text file read in large pieces and handed out one line at a time, so files of hundreds of
// megabytes pass through a buffer of a few megabytes with one read call per piece. Lines may
// be of any length; a carriage return before the line feed is not part of the line. The input
// may be a pipe and, when asked, gzip-compressed (common/input_stream.h).
#pragma once

#include <string>
#include <string_view>

#include "common/input_stream.h"

class LineReader {
 public:
  static constexpr std::size_t kPiece = std::size_t{8} << 20;

  // Opens `file`, to be read `pieceSize` bytes at a time (more when a line is longer);
  // isOpen() tells whether that worked.
  explicit LineReader(const std::string& file, std::size_t pieceSize = kPiece,
                      Decoding decoding = Decoding::plain);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool isOpen() const { return in_.isOpen(); }
  // The next line without its '\n' or "\r\n" (a last line without one included); false at the end
  // of the file or after a failed read (failed() tells). The view lasts until the next call.
  bool next(std::string_view& line);
  bool failed() const { return failed_; }
  // Why reading failed (InputStream::failure()).
  const std::string& failure() const { return in_.failure(); }
  // For compressed input, reads on to the end and returns why reading failed ("" when the
  // data is whole): damaged data can garble lines before its damage shows, so a reader that
  // refuses a line asks this first. "" at once for plain input.
  const std::string& damageAhead();
  // 1 for the first line; the number of the line next() returned last.
  std::size_t lineNumber() const { return lineNo_; }

 private:
  bool fill();
  InputStream in_;
  std::string buf_;
  std::size_t pos_ = 0, end_ = 0, lineNo_ = 0;
  bool eof_ = false, failed_ = false;
};
