#include "common/fail.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

void failInput(const std::string& file, const std::string& condition) {
  failRun("Error: " + file + ": " + condition + "\n");
}

void failRun(const std::string& message) {
  std::fflush(stdout);
  std::cerr.write(message.data(), static_cast<std::streamsize>(message.size()));
  std::cerr.flush();
  std::exit(1);
}
