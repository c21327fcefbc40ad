/*
 * Compresses the text buffer into an OutputFile through zlib's deflate: lineDone runs compress
 * without flushing once the buffer passes kFlushAt, and close ends the gzip member and commits the
 * file, or abandons it after any failure.
 */
#include "common/gzip_sink.h"

GzipSink::GzipSink(const std::string& file, int level) : out_(file) {
  // 16 + the largest window: a gzip header and trailer around the deflate data.
  ready_ = deflateInit2(&z_, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  buf_.reserve(kFlushAt + 256);
  packed_.resize(kFlushAt / 2);
}

GzipSink::~GzipSink() {
  if (ready_) deflateEnd(&z_);
}

void GzipSink::compress(int flush) {
  z_.next_in = reinterpret_cast<Bytef*>(buf_.data());
  z_.avail_in = static_cast<uInt>(buf_.size());
  int result = Z_OK;
  do {
    z_.next_out = reinterpret_cast<Bytef*>(packed_.data());
    z_.avail_out = static_cast<uInt>(packed_.size());
    result = deflate(&z_, flush);
    if (result == Z_STREAM_ERROR) {
      ok_ = false;
      break;
    }
    const std::size_t made = packed_.size() - z_.avail_out;
    // ok_ stays false after any failed write, so close then abandons the file.
    if (made > 0) ok_ = out_.write(packed_.data(), made) && ok_;
  } while (z_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  buf_.clear();
}

bool GzipSink::close() {
  if (closed_) return ok_;
  closed_ = true;
  if (!isOpen()) {
    out_.abandon();
    return ok_ = false;
  }
  compress(Z_FINISH);
  if (!ok_) {
    out_.abandon();
    return false;
  }
  return ok_ = out_.commit();
}
