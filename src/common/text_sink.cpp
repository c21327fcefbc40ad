/*
 * Buffers lines and writes them to an OutputFile, which is committed once on close.
 */
#include "common/text_sink.h"

TextSink::TextSink(const std::string& file) : out_(file) { buf_.reserve(kFlushAt + 256); }

TextSink::~TextSink() { close(); }

void TextSink::flush() {
  if (out_.isOpen() && !buf_.empty()) ok_ = out_.write(buf_.data(), buf_.size()) && ok_;
  buf_.clear();
}

bool TextSink::close() {
  // A second close, such as the destructor's, returns the first result.
  if (closed_) return ok_;
  closed_ = true;
  if (!out_.isOpen()) return ok_ = false;
  flush();
  ok_ = out_.commit() && ok_;
  return ok_;
}
