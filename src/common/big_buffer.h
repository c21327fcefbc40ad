// Large zero-filled buffers taken straight from the kernel: the pages come zeroed and are
// only backed by memory once touched, and releasing a buffer returns its memory to the
// system at once (a freed heap block of this size might not be), so the memory budget of the
// score computation matches what the process really holds.
//
// Big buffers ask for huge pages: on virtual machines a first touch of a small page can cost
// ten microseconds, which makes filling a gigabyte take seconds.
#pragma once

#include <cstddef>

// Asks the system to back [data, data + bytes) with huge pages where it can (the whole huge
// pages inside the range); a hint only, for large heap blocks about to be filled.
void adviseHugePages(const void* data, std::size_t bytes);

class BigBuffer {
 public:
  BigBuffer() = default;
  // Maps `bytes` zeroed bytes, aligned to a page; throws std::bad_alloc when the system
  // refuses. Zero bytes map nothing.
  explicit BigBuffer(std::size_t bytes);
  ~BigBuffer() { release(); }
  BigBuffer(BigBuffer&& other) noexcept;
  BigBuffer& operator=(BigBuffer&& other) noexcept;
  BigBuffer(const BigBuffer&) = delete;
  BigBuffer& operator=(const BigBuffer&) = delete;

  template <typename T>
  T* as() const {
    return static_cast<T*>(data_);
  }
  std::size_t bytes() const { return bytes_; }
  // Returns the memory to the system; the buffer is empty afterwards.
  void release();
  // Keeps only the first `bytes` (at most the current size); the data stays where it is.
  void shrink(std::size_t bytes);
  // Returns the whole pages of the first `bytes` to the system while the rest stays in use:
  // for a buffer read once from front to back. The released front must not be read again.
  void releaseFront(std::size_t bytes);

 private:
  void* data_ = nullptr;
  std::size_t bytes_ = 0;
  std::size_t released_ = 0;  // whole pages at the front already returned
};
