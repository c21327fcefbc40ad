// Digests that tell whether stored data still fits what made it: 128-bit XXH3 over bytes
// given piece by piece, written as 32 hexadecimal digits.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class Digest {
 public:
  Digest();
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  void add(const char* data, std::size_t bytes);
  void add(const std::string& text) { add(text.data(), text.size()); }
  // The digest of everything added so far.
  std::string hex() const;

 private:
  void* state_;  // the XXH3 state, whose type the header leaves to the source
};

// The digest of the bytes of `file` as they stand on disk (compressed data is not inflated);
// false when it cannot be read.
bool fileDigest(const std::string& file, std::string& hex, std::size_t& bytes);
