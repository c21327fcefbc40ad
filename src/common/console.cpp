#include "common/console.h"

#include <charconv>
#include <cstdio>
#include <iostream>

void writeOut(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void writeErr(const std::string& text) {
  std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void appendReal(std::string& out, double value, int precision) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
  out.append(buf, res.ptr);
}

std::string formatReal(double value, int precision) {
  std::string s;
  appendReal(s, value, precision);
  return s;
}
