#include "common/console.h"

#include <charconv>
#include <cstdio>
#include <iostream>

void writeOut(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void writeErr(const std::string& text) {
  std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
}

char* writeReal(char* out, double value, int precision) {
  return std::to_chars(out, out + kRealChars, value, std::chars_format::general, precision).ptr;
}

void appendReal(std::string& out, double value, int precision) {
  char buf[kRealChars];
  out.append(buf, writeReal(buf, value, precision));
}

std::string formatReal(double value, int precision) {
  std::string s;
  appendReal(s, value, precision);
  return s;
}

double cpuSecondsSince(std::clock_t start) {
  return static_cast<double>(std::clock() - start) / 1000000.0;
}

std::string timingLine(const char* format, double seconds, int n) {
  char line[160];
  std::snprintf(line, sizeof line, format, seconds, n);
  return line;
}
