// A text file written gzip-compressed, as TextSink writes plain text: lines are appended to a
// buffer that is compressed whenever it passes about a megabyte, and the file is an OutputFile,
// which takes its name only when closed complete.
#pragma once

#include <zlib.h>

#include <string>

#include "common/output_file.h"

class GzipSink {
 public:
  // Opens the file that will become `file`, compressing at `level` (zlib's 1 to 9); isOpen()
  // tells whether that worked.
  explicit GzipSink(const std::string& file, int level = 1);
  // Abandons a file that was not closed.
  ~GzipSink();
  GzipSink(const GzipSink&) = delete;
  GzipSink& operator=(const GzipSink&) = delete;

  bool isOpen() const { return out_.isOpen() && ready_; }
  // The buffer to append the next line to; call lineDone() after each line.
  std::string& text() { return buf_; }
  void lineDone() {
    if (buf_.size() >= kFlushAt) compress(Z_NO_FLUSH);
  }
  // Compresses what is left, ends the gzip member and gives the file its name; false when it
  // was not open or any write failed (nothing new then carries the name).
  bool close();

 private:
  static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
  void compress(int flush);
  OutputFile out_;
  z_stream z_{};
  std::string buf_, packed_;
  bool ready_ = false, closed_ = false, ok_ = true;
};
