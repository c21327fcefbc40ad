// A text file written in large pieces: lines are appended to a buffer that goes to the file
// whenever it passes about a megabyte, so tens of millions of short lines cost few writes.
#pragma once

#include <cstdio>
#include <string>

class TextSink {
 public:
  // Creates or truncates `file`. A file that cannot be opened takes every line and keeps
  // none (isOpen() tells).
  explicit TextSink(const std::string& file);
  ~TextSink();
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  bool isOpen() const { return out_ != nullptr; }
  // The buffer to append the next line to; call lineDone() after each line.
  std::string& text() { return buf_; }
  void lineDone() {
    if (buf_.size() >= kFlushAt) flush();
  }
  // Writes what is left and closes the file; false when it was not open or any write failed.
  bool close();

 private:
  static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
  void flush();
  std::FILE* out_;
  std::string buf_;
  bool ok_ = true;
};
