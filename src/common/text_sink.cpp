#include "common/text_sink.h"

TextSink::TextSink(const std::string& file) : out_(std::fopen(file.c_str(), "w")) {
  buf_.reserve(kFlushAt + 256);
}

TextSink::~TextSink() { close(); }

void TextSink::flush() {
  if (out_ && !buf_.empty())
    ok_ = std::fwrite(buf_.data(), 1, buf_.size(), out_) == buf_.size() && ok_;
  buf_.clear();
}

bool TextSink::close() {
  if (!out_) return false;
  flush();
  ok_ = std::fclose(out_) == 0 && ok_;
  out_ = nullptr;
  return ok_;
}
