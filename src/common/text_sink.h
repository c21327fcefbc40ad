// A text file written in large pieces: lines are appended to a buffer that goes to the file
// whenever it passes about a megabyte, so tens of millions of short lines cost few writes.
// The file is an OutputFile: it takes its name only when closed complete.
#pragma once

#include <string>

#include "common/output_file.h"

class TextSink {
 public:
  // Opens the file that will become `file`. A file that cannot be opened takes every line and
  // keeps none (isOpen() tells).
  explicit TextSink(const std::string& file);
  // Closes the file as close() does.
  ~TextSink();
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  bool isOpen() const { return out_.isOpen(); }
  // The buffer to append the next line to; call lineDone() after each line.
  std::string& text() { return buf_; }
  void lineDone() {
    if (buf_.size() >= kFlushAt) flush();
  }
  // Writes what is left and gives the file its name; false when it was not open or any write
  // failed (nothing new then carries the name).
  bool close();

 private:
  static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
  void flush();
  OutputFile out_;
  std::string buf_;
  bool closed_ = false;
  bool ok_ = true;
};
