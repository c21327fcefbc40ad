/*
 * Hands out large zeroed buffers mapped straight from the kernel as private anonymous memory,
 * hinted toward huge pages, and returns them page by page. The field released_ counts the front
 * bytes that releaseFront has already unmapped. shrink and release take that count into account,
 * so that no range is unmapped twice and bytes_ never drops below it. Moves hand the mapping over
 * and leave the source empty.
 */
#include "common/big_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace {
constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;

std::size_t pageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}
}  // namespace

void adviseHugePages(const void* data, std::size_t bytes) {
  // The start is rounded up and the end rounded down to 2 MiB boundaries. For example, data at
  // 0x1000 with 4 MiB gives begin 0x200000 and end 0x400000, so one huge page is advised.
  const std::uintptr_t begin =
      (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

BigBuffer::BigBuffer(std::size_t bytes) {
  if (bytes == 0) return;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = p;
  bytes_ = bytes;
  adviseHugePages(data_, bytes_);
}

BigBuffer::BigBuffer(BigBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      released_(std::exchange(other.released_, 0)) {}

BigBuffer& BigBuffer::operator=(BigBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
    released_ = std::exchange(other.released_, 0);
  }
  return *this;
}

void BigBuffer::release() {
  // Only the part past the released front is still mapped.
  if (data_ && bytes_ > released_)
    munmap(static_cast<char*>(data_) + released_, bytes_ - released_);
  data_ = nullptr;
  bytes_ = 0;
  released_ = 0;
}

void BigBuffer::shrink(std::size_t bytes) {
  if (!data_ || bytes >= bytes_) return;
  const std::size_t page = pageSize();
  // Pages wholly past the kept size go back; the page holding its end stays mapped.
  const std::size_t keep = std::max((bytes + page - 1) / page * page, released_);
  // With 4096-byte pages, keeping 5000 of 20000 bytes gives keep 8192 and mapped 20480, so 12288
  // bytes are unmapped.
  const std::size_t mapped = (bytes_ + page - 1) / page * page;
  if (keep < mapped) munmap(static_cast<char*>(data_) + keep, mapped - keep);
  // bytes_ is never lowered below released_, so release still skips the unmapped front.
  bytes_ = std::max(bytes, released_);
  if (bytes_ == 0) {
    data_ = nullptr;
    released_ = 0;
  }
}

void BigBuffer::releaseFront(std::size_t bytes) {
  if (!data_) return;
  const std::size_t page = pageSize();
  // Rounding down leaves a partly needed page mapped. For example, 10000 bytes release 8192.
  const std::size_t upto = std::min(bytes, bytes_) / page * page;
  // A call that reaches no further than an earlier one unmaps nothing.
  if (upto <= released_) return;
  munmap(static_cast<char*>(data_) + released_, upto - released_);
  released_ = upto;
}
