// The status line on a pseudo-terminal: the exact bytes that take the last row, write it and
// give it back, and the terminals it refuses.
#include "common/status_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/fail.h"

namespace {

// A pseudo-terminal of `rows` x `columns`; the program's side is `slave`.
struct Terminal {
  int master = -1, slave = -1;
  Terminal(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "no pty";
  }
  ~Terminal() {
    close(master);
    close(slave);
  }
  void resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(slave, TIOCSWINSZ, &size);
  }
  // Everything written to the terminal so far.
  std::string written() {
    std::string out;
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
};

TEST(StatusLine, RefusesWhatCannotHoldALine) {
  setenv("TERM", "xterm", 1);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_FALSE(openStatusLine(pipeEnds[1]));
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  {
    Terminal small(2, 80);  // no row to spare
    EXPECT_FALSE(openStatusLine(small.slave));
    Terminal narrow(24, 19);
    EXPECT_FALSE(openStatusLine(narrow.slave));
    Terminal sizeless(0, 0);  // a terminal that says nothing of its size
    EXPECT_FALSE(openStatusLine(sizeless.slave));
  }
  Terminal ok(24, 80);
  setenv("TERM", "dumb", 1);
  EXPECT_FALSE(openStatusLine(ok.slave));
  unsetenv("TERM");
  EXPECT_FALSE(openStatusLine(ok.slave));
  EXPECT_FALSE(statusLineOpen());
  setenv("TERM", "xterm", 1);
}

// Every change is one piece that saves and restores the cursor; the row is taken once and
// given back whole.
TEST(StatusLine, TakesWritesAndGivesBackTheLastRow) {
  setenv("TERM", "xterm", 1);
  Terminal t(24, 30);
  ASSERT_TRUE(openStatusLine(t.slave));
  EXPECT_TRUE(statusLineOpen());
  EXPECT_EQ(t.written(), "");  // nothing until something is shown

  showStatus("loading the data: 1 s");
  EXPECT_EQ(t.written(),
            "\033D\033M\0337\033[1;23r\0338"
            "\0337\033[24;1H\033[0m\033[2Kloading the data: 1 s\0338");
  // In place, control characters shown as '?', cut to 29 columns (a UTF-8 character is one).
  showStatus("a\033[31mb\tc \xc3\xa9 0123456789012345678901234");
  EXPECT_EQ(t.written(), "\0337\033[24;1H\033[0m\033[2Ka?[31mb?c \xc3\xa9 01234567890123456\0338");

  // A taller terminal: the old row given back, the new last row taken.
  t.resize(30, 30);
  showStatus("x");
  EXPECT_EQ(t.written(),
            "\0337\033[r\033[24;1H\033[2K\0338"
            "\033D\033M\0337\033[1;29r\0338"
            "\0337\033[30;1H\033[0m\033[2Kx\0338");

  eraseStatus();
  EXPECT_EQ(t.written(), "\0337\033[r\033[30;1H\033[2K\0338");
  eraseStatus();  // nothing left to give back
  EXPECT_EQ(t.written(), "");
  showStatus("y");  // taken again
  EXPECT_EQ(t.written(),
            "\033D\033M\0337\033[1;29r\0338"
            "\0337\033[30;1H\033[0m\033[2Ky\0338");
  eraseStatus();
  EXPECT_EQ(t.written(), "\0337\033[r\033[30;1H\033[2K\0338");
}

// A stop gives the row back and no line is shown after it, whoever asks.
TEST(StatusLineDeathTest, AStopEndsTheLineForGood) {
  EXPECT_EXIT(
      {
        setenv("TERM", "xterm", 1);
        Terminal t(24, 80);
        if (!openStatusLine(t.slave)) std::exit(2);
        showStatus("computing the match scores");
        t.written();
        endStatusLineForStop();
        if (t.written() != "\0337\033[r\033[24;1H\033[2K\0338") std::exit(3);
        showStatus("again");
        eraseStatus();
        if (!t.written().empty() || statusLineOpen() || openStatusLine(t.slave)) std::exit(4);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// A failed stop (failRun, as every error of the run ends) gives the row back after its message.
TEST(StatusLineDeathTest, AFailedRunGivesTheRowBack) {
  setenv("TERM", "xterm", 1);
  Terminal t(24, 80);
  EXPECT_EXIT(
      {
        if (!openStatusLine(t.slave)) std::exit(2);
        showStatus("loading the data: 3 s");
        failRun("Error: data.in: cannot be read\n");
      },
      testing::ExitedWithCode(1), "Error: data.in: cannot be read");
  const std::string written = t.written();
  const std::string giveBack = "\0337\033[r\033[24;1H\033[2K\0338";
  ASSERT_GE(written.size(), giveBack.size());
  EXPECT_EQ(written.substr(written.size() - giveBack.size()), giveBack);
}

}  // namespace
