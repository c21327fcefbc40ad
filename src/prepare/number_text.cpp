/*
 * Number-to-text helpers for the prepared files: shortest round-trip decimals and comma-grouped
 * counts.
 */
#include "prepare/number_text.h"

#include <charconv>

void appendShortest(std::string& out, double value) {
  char buf[32];  // the longest shortest form, "-2.2250738585072014e-308", has 24 characters
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

std::string withThousands(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // For "1234567", a comma goes in when the digits left are a multiple of three: at k=1 (6 left)
    // and k=4 (3 left), giving "1,234,567".
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}
