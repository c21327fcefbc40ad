#include "prepare/number_text.h"

#include <charconv>

void appendShortest(std::string& out, double value) {
  char buf[32];  // the longest shortest form, "-2.2250738585072014e-308", has 24 characters
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}
