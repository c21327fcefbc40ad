/*
 * Gives each harness process one scratch file, under /dev/shm when it is writable and /tmp
 * otherwise, named by the process id, and overwrites it with every input. The first call also
 * turns run stops into ReaderStopped and silences console output.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "common/fail.h"

namespace {
[[noreturn]] void throwStop(const std::string&) { throw ReaderStopped{}; }

std::string scratchPath() {
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/tandrel-fuzz-" + std::to_string(getpid());
}
}  // namespace

const std::string& inputFile(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    setStopHandler(throwStop);
    // Readers write progress and their messages; millions of runs need none of it.
    std::cerr.setstate(std::ios::failbit);
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return scratchPath();
  }();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}
