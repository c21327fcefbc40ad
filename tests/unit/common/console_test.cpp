// Numbers in six digits: the fast path of writeReal must give exactly the bytes of the
// standard library's "%.6g" formatting, on the cases where rounding the shortest digits could
// go wrong and on millions of values of every kind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "common/console.h"
#include "test_support.h"

namespace {
std::string exactSix(double value) {
  char buf[64];
  return std::string(
      buf, std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6).ptr);
}

std::string fastSix(double value) {
  char buf[kRealChars];
  return std::string(buf, writeReal(buf, value));
}

double fromBits(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

TEST(WriteReal, SixDigitsEqualTheExactFormattingOnHardCases) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {123456.5, "123456"},  // a tie goes to the even neighbour
      {123457.5, "123458"},
      {3620.625, "3620.62"},  // a tie below the point
      {7185625.0, "7.18562e+06"},
      {9999995.0, "1e+07"},  // rounding up carries into the next power of ten
      {999999.5, "1e+06"},
      {999999.4999999999, "999999"},
      {0.5, "0.5"},
      {1500.0, "1500"},
      {120000.4, "120000"},  // zeros left by rounding are dropped
      {-0.000123, "-0.000123"},
      {0.0001, "0.0001"},
      {0.00009999995, "0.0001"},
      {1e-5, "1e-05"},
      {1.81034e-05, "1.81034e-05"},
      {-2.5e-300, "-2.5e-300"},
      {1e100, "1e+100"},
      {5e-324, "4.94066e-324"},  // below the normal range the shortest digits are too few
      {DBL_MIN, "2.22507e-308"},
      {DBL_MAX, "1.79769e+308"},
      {inf, "inf"},
      {-inf, "-inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fastSix(c.value), c.text) << c.value;
    EXPECT_EQ(fastSix(c.value), exactSix(c.value)) << c.value;
  }
  EXPECT_EQ(fastSix(std::nan("")), exactSix(std::nan("")));
}

TEST(WriteReal, SixDigitsEqualTheExactFormattingOnMillionsOfValues) {
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> decade(-30.0, 30.0);
  long mismatches = 0;
  auto check = [&](double v) {
    if (fastSix(v) != exactSix(v) && ++mismatches <= 5)
      ADD_FAILURE() << "value " << exactSix(v) << " bits " << std::hexfloat << v;
  };
  for (int i = 0; i < 1000000; ++i) {
    check(fromBits(random()));              // any bit pattern
    check(std::pow(10.0, decade(random)));  // full-precision values of any size
    // Midpoints between six-digit neighbours and the doubles next to them.
    const double mid = (static_cast<double>(random() % 2000000) + 0.5) *
                       std::pow(10.0, static_cast<int>(random() % 40) - 20);
    check(mid);
    check(std::nextafter(mid, 0.0));
    check(std::nextafter(mid, DBL_MAX));
    // Values of six digits or fewer, as a file read back holds.
    check(static_cast<double>(random() % 1000000) *
          std::pow(10.0, static_cast<int>(random() % 30) - 15));
    // Exact binary fractions, many of which are ties.
    check(static_cast<double>(random() % 100000000) / static_cast<double>(1u << (random() % 24)));
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(WriteReal, OtherPrecisionsUseTheExactFormatting) {
  for (const double v : {1.0 / 3.0, 123456.5, 5e-324, -2.5e-7})
    for (const int precision : {1, 4, 10, 17}) {
      char buf[64], fast[kRealChars];
      const std::string exact(
          buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision).ptr);
      EXPECT_EQ(std::string(fast, writeReal(fast, v, precision)), exact);
    }
}
}  // namespace

TEST(StandardOutput, DiscardedOnlyOnTheNullDevice) {
  // Standard output pointed at each target in turn; a file and a pipe are read by someone.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const std::string file = scratchDir() + "/out.txt";
  struct Case {
    const char* name;
    int fd;
    bool discarded;
  } cases[] = {
      {"the null device", open("/dev/null", O_WRONLY), true},
      {"a regular file", open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), false},
      {"a pipe", pipeEnds[1], false},
  };
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.fd, 0);
    ASSERT_EQ(dup2(c.fd, STDOUT_FILENO), STDOUT_FILENO);
    const bool discarded = standardOutputDiscarded();
    dup2(saved, STDOUT_FILENO);
    close(c.fd);
    EXPECT_EQ(discarded, c.discarded);
  }
  close(saved);
  close(pipeEnds[0]);
}

// Values go in as they stand: a value holding "%s" is not filled in again, and a "%s" past the
// last value stays.
TEST(FillIn, PutsEachValueInOnceInTurn) {
  EXPECT_EQ(fillIn("pair store %s: %s loaded", {"st%s", "3"}), "pair store st%s: 3 loaded");
  EXPECT_EQ(fillIn("%s and %s", {"A"}), "A and %s");
  EXPECT_EQ(fillIn("100% of %s", {"B"}), "100% of B");
}
