/*
 * Computes 128-bit XXH3 digests of data fed in pieces and of whole files. Digest owns a streaming
 * state created and reset at construction and freed at destruction. fileDigest feeds a file
 * through it one mebibyte at a time and counts the bytes.
 */
#include "common/digest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {
XXH3_state_t* stateOf(void* state) { return static_cast<XXH3_state_t*>(state); }
}  // namespace

Digest::Digest() : state_(XXH3_createState()) {
  if (!state_) throw std::bad_alloc();
  XXH3_128bits_reset(stateOf(state_));
}

Digest::~Digest() { XXH3_freeState(stateOf(state_)); }

void Digest::add(const char* data, std::size_t bytes) {
  XXH3_128bits_update(stateOf(state_), data, bytes);
}

std::string Digest::hex() const {
  // Taking the digest leaves the state as it is, so more data can be added after hex().
  const XXH128_hash_t h = XXH3_128bits_digest(stateOf(state_));
  char text[33];
  // The high half comes first and each half is zero-padded to 16 digits, so the 32 digits and the
  // terminator fill the 33 bytes.
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(h.high64),
                static_cast<unsigned long long>(h.low64));
  return text;
}

bool fileDigest(const std::string& file, std::string& hex, std::size_t& bytes) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  Digest digest;
  std::vector<char> buf(std::size_t{1} << 20);
  bytes = 0;
  bool ok = true;
  for (;;) {
    const ssize_t got = read(fd, buf.data(), buf.size());
    if (got == 0) break;
    if (got < 0) {
      ok = false;
      break;
    }
    digest.add(buf.data(), static_cast<std::size_t>(got));
    bytes += static_cast<std::size_t>(got);
  }
  close(fd);
  // On a read failure `hex` is left untouched, while `bytes` holds only the count read before the
  // failure.
  if (ok) hex = digest.hex();
  return ok;
}
