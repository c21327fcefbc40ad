#include "common/status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/output_file.h"

namespace {
constexpr int kFewestRows = 3;
constexpr int kFewestColumns = 20;

// Taking the row: IND then RI leave the cursor on the text it stood on (scrolling the screen
// up by one line when that was the last row, which the status line now takes), then the rows
// above the last become the scrolling region; setting it moves the cursor home, so the cursor
// is saved before and restored after.
constexpr const char* kTakeRow = "\033D\033M\0337\033[1;%dr\0338";
// Writing the row: the cursor and its colours are saved, the row cleared and written in plain
// colours, then the cursor restored.
constexpr const char* kWriteRow = "\0337\033[%d;1H\033[0m\033[2K";
constexpr const char* kRestoreCursor = "\0338";
// Giving the row back: the whole height scrolls again and the row is cleared.
constexpr const char* kGiveBackRow = "\0337\033[r\033[%d;1H\033[2K\0338";

// Never destroyed: a stop may erase the line while the process exits.
struct Line {
  std::mutex lock;
  int fd = -1;
  int rows = 0;        // the terminal's height when the row was taken; 0 while not taken
  bool ended = false;  // a stop ended the line, or the terminal went away
  char giveBack[48] = {};
  int giveBackBytes = 0;
};

Line& line() {
  static Line* l = new Line();
  return *l;
}

bool terminalSize(int fd, int& rows, int& columns) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return rows >= kFewestRows && columns >= kFewestColumns;
}

// Gives the row back; call with the lock held.
void giveBackRow(Line& l) {
  if (l.rows == 0) return;
  if (!writeFully(l.fd, l.giveBack, static_cast<std::size_t>(l.giveBackBytes))) l.ended = true;
  l.rows = 0;
}

// `text` as the row shows it: control characters as '?', at most `columns` columns (a byte
// that continues a UTF-8 character takes none).
std::string shownText(const std::string& text, int columns) {
  std::string out;
  int used = 0;
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    const bool continues = (b & 0xC0) == 0x80;
    if (!continues && used == columns) break;
    if (!continues) ++used;
    out += b < 0x20 || b == 0x7F ? '?' : c;
  }
  return out;
}
}  // namespace

bool openStatusLine(int fd) {
  const char* term = std::getenv("TERM");
  int rows = 0, columns = 0;
  if (!isatty(fd) || !term || !*term || std::strcmp(term, "dumb") == 0 ||
      !terminalSize(fd, rows, columns))
    return false;
  Line& l = line();
  std::lock_guard<std::mutex> hold(l.lock);
  if (l.ended) return false;
  l.fd = fd;
  return true;
}

bool statusLineOpen() {
  Line& l = line();
  std::lock_guard<std::mutex> hold(l.lock);
  return l.fd >= 0 && !l.ended;
}

void showStatus(const std::string& text) {
  Line& l = line();
  std::lock_guard<std::mutex> hold(l.lock);
  if (l.fd < 0 || l.ended) return;
  int rows = 0, columns = 0;
  if (!terminalSize(l.fd, rows, columns)) {  // too small now: nothing shown until it grows
    giveBackRow(l);
    return;
  }
  std::string bytes;
  char piece[64];
  if (l.rows != rows) {
    giveBackRow(l);
    std::snprintf(piece, sizeof piece, kTakeRow, rows - 1);
    bytes += piece;
    l.giveBackBytes = std::snprintf(l.giveBack, sizeof l.giveBack, kGiveBackRow, rows);
    l.rows = rows;
  }
  std::snprintf(piece, sizeof piece, kWriteRow, rows);
  bytes += piece;
  bytes += shownText(text, columns - 1);
  bytes += kRestoreCursor;
  if (!writeFully(l.fd, bytes.data(), bytes.size())) l.ended = true;
}

void eraseStatus() {
  Line& l = line();
  std::lock_guard<std::mutex> hold(l.lock);
  if (l.fd >= 0 && !l.ended) giveBackRow(l);
}

void endStatusLineForStop() {
  Line& l = line();
  std::lock_guard<std::mutex> hold(l.lock);
  if (l.fd >= 0 && !l.ended) giveBackRow(l);
  l.ended = true;
}
