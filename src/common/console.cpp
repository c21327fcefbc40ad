#include "common/console.h"

#include <dragonbox/dragonbox.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {
// 10^0 to 10^19, all that 64 bits hold.
constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, 20> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

char* writeRealExactly(char* out, double value, int precision) {
  return std::to_chars(out, out + kRealChars, value, std::chars_format::general, precision).ptr;
}

// The decimal digits of `m` (below 10^19).
int digitCount(std::uint64_t m) {
  const int estimate = (64 - __builtin_clzll(m | 1)) * 1233 >> 12;  // bits times log10(2)
  return estimate + (m >= kPowersOfTen[static_cast<std::size_t>(estimate)] ? 1 : 0);
}

// Two decimal digits of every number below 100.
constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The score files' format, "%.6g", about twice as fast as the exact formatter. It starts from
// the shortest decimal that reads back as `value` (at most 17 digits) and rounds that to six
// digits. Every decimal between `value` and its shortest decimal reads back as `value` too, so
// the two round alike unless a decimal of at most 7 digits (a midpoint between six-digit
// neighbours, or a power of ten) reads back as `value`; then the shortest decimal has at most
// 7 digits. Hence: 8 digits or more round like the value; 6 or fewer are the six-digit
// decimal nearest the value (a normal double is far closer to its shortest decimal than half a
// step of the sixth digit); 7 digits, zeros, numbers below the normal range and non-finite
// values go to the exact formatter. `out` has kRealChars bytes of room, some of which fixed-size
// copies overwrite past the text.
char* writeSixDigits(char* out, double value) {
  if (!(std::fabs(value) >= DBL_MIN) || !std::isfinite(value))
    return writeRealExactly(out, value, 6);
  const auto shortest = jkj::dragonbox::to_decimal(value);  // without trailing zeros
  int n = digitCount(shortest.significand);
  if (n == 7) return writeRealExactly(out, value, 6);
  int exponent = shortest.exponent + n - 1;  // of the leading digit
  auto digits = static_cast<std::uint32_t>(shortest.significand);
  if (n > 7) {
    // Its leading seven digits, rounded to six.
    const std::uint64_t seven =
        shortest.significand / kPowersOfTen[static_cast<std::size_t>(n - 7)];
    digits = static_cast<std::uint32_t>(seven / 10 + (seven % 10 >= 5 ? 1 : 0));
    n = 6;
    if (digits == 1000000) {  // 9999995 and up round to the next power of ten
      digits = 100000;
      ++exponent;
    }
    for (; digits % 10 == 0; --n) digits /= 10;
  }
  // Six digits with leading zeros; the n that count end at the sixth.
  char six[16] = {};
  std::memcpy(six, kTwoDigits + 2 * (digits / 10000), 2);
  std::memcpy(six + 2, kTwoDigits + 2 * (digits / 100 % 100), 2);
  std::memcpy(six + 4, kTwoDigits + 2 * (digits % 100), 2);
  const char* const d = six + 6 - n;
  const auto count = static_cast<std::size_t>(n);
  if (shortest.is_negative) *out++ = '-';
  if (exponent < -4 || exponent >= 6) {  // d.ddddde+XX
    out[0] = d[0];
    out[1] = '.';
    std::memcpy(out + 2, d + 1, 5);
    out += n > 1 ? n + 1 : 1;
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    auto e = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    if (e >= 100) {
      *out++ = static_cast<char>('0' + e / 100);
      e %= 100;
    }
    std::memcpy(out, kTwoDigits + 2 * e, 2);
    return out + 2;
  }
  if (exponent < 0) {  // 0.000ddd
    std::memcpy(out, "0.0000", 6);
    out += 1 - exponent;
    std::memcpy(out, d, count);
    return out + count;
  }
  const auto whole = static_cast<std::size_t>(exponent + 1);  // digits before the point
  if (count <= whole) {
    std::memcpy(out, d, count);
    std::memset(out + count, '0', whole - count);
    return out + whole;
  }
  std::memcpy(out, d, whole);
  out[whole] = '.';
  std::memcpy(out + whole + 1, d + whole, count - whole);
  return out + count + 1;
}
}  // namespace

void writeOut(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

bool standardOutputDiscarded() {
  struct stat out {
  }, null{};
  // The null device is the character device of that number, whatever node it was opened by.
  return ::fstat(STDOUT_FILENO, &out) == 0 && ::stat("/dev/null", &null) == 0 &&
         S_ISCHR(out.st_mode) && S_ISCHR(null.st_mode) && out.st_rdev == null.st_rdev;
}

void discardStandardOutput() {
  std::fflush(stdout);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  ::dup2(null, STDOUT_FILENO);
  ::close(null);
}

void writeErr(const std::string& text) {
  std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
}

char* writeReal(char* out, double value, int precision) {
  return precision == 6 ? writeSixDigits(out, value) : writeRealExactly(out, value, precision);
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

std::string fillIn(const char* text, std::initializer_list<std::string> values) {
  std::string out;
  auto value = values.begin();
  for (const char* c = text; *c; ++c) {
    if (c[0] == '%' && c[1] == 's' && value != values.end()) {
      out += *value++;
      ++c;
    } else {
      out += *c;
    }
  }
  return out;
}

void backspace(int count) {
  for (int i = 0; i < count; ++i) std::fputc(8, stdout);
}
