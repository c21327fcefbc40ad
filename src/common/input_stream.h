// The bytes of an input path, whatever stands there: a regular file, a pipe or a process
// substitution ("<(zcat F.gz)"), and, when asked, gzip-compressed data recognised by its first
// bytes (not its name) and inflated as it is read, a few blocks ahead of the reader on a thread
// of its own (common/gzip_inflater.h), never unpacked to disk.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// Whether gzip data is recognised and inflated, or every byte is read as it stands.
enum class Decoding { plain, gzip };

class GzipInflater;
class InflateAhead;

class InputStream {
 public:
  // Opens `file` for reading; isOpen() tells whether that worked (a directory is not opened).
  InputStream(const std::string& file, Decoding decoding);
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  bool isOpen() const { return fd_ >= 0 || ahead_ != nullptr; }
  // Whether the input is gzip data being inflated.
  bool compressed() const { return compressed_; }
  // Whether the path is a regular file (not a pipe or a device), and then its size.
  bool regularFile() const { return regularFile_; }
  std::size_t fileSize() const { return fileSize_; }

  // Reads up to `size` bytes (of the inflated data when compressed) into `data`; returns the
  // count, which is 0 only at the end of the input or after a failure (failure() tells).
  std::size_t read(char* data, std::size_t size);
  // Why reading stopped early: "" while all is well, else a condition for a message naming
  // the file ("reading failed (...)", "damaged or truncated gzip data (...)", "out of memory").
  const std::string& failure() const { return failure_; }

 private:
  int fd_ = -1;  // handed to the inflating thread when there is one
  bool regularFile_ = false, compressed_ = false;
  std::size_t fileSize_ = 0;
  std::string head_;  // bytes read to recognise the data, not yet handed out (plain data)
  std::size_t headPos_ = 0;
  std::unique_ptr<InflateAhead> ahead_;     // inflates on a thread of its own
  std::unique_ptr<GzipInflater> inflater_;  // when no thread could be started
  std::string failure_;
};
