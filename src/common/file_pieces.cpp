#include "common/file_pieces.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/text_file.h"

namespace {
// Reads file bytes [from, to) into `text`; false when they cannot all be read.
bool readSpan(int fd, std::size_t from, std::size_t to, std::vector<char>& text) {
  if (text.size() < to - from) text.resize(to - from);
  std::size_t got = 0;
  while (got < to - from) {
    const ssize_t n =
        ::pread(fd, text.data() + got, to - from - got, static_cast<off_t>(from + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// Newlines in text[0, size), and whether one of them is followed by a separator (text[size]
// is read too), as the first byte of a blank line would be. Counted in blocks that the
// compiler turns into wide comparisons.
void countNewlines(const char* text, std::size_t size, std::size_t& newlines, bool& blankStart) {
  constexpr std::size_t kBlock = 255;  // a byte-wide counter cannot overflow in a block
  std::size_t count = 0;
  unsigned char spaced = 0;
  for (std::size_t at = 0; at < size; at += kBlock) {
    const std::size_t n = std::min(kBlock, size - at);
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text + at);
    unsigned char inBlock = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char isNewline = t[i] == '\n';
      const unsigned char next = t[i + 1];
      inBlock = static_cast<unsigned char>(inBlock + isNewline);
      spaced |= static_cast<unsigned char>(isNewline & isSeparator(static_cast<char>(next)));
    }
    count += inBlock;
  }
  newlines += count;
  blankStart = blankStart || spaced != 0;
}
}  // namespace

bool readPiece(int fd, std::size_t begin, std::size_t end, std::size_t fileSize,
               std::vector<char>& text, std::size_t& from, std::size_t& to) {
  from = begin > 0 ? begin - 1 : 0;
  if (!readSpan(fd, from, end, text)) return false;
  to = end;
  // A line that ends exactly at the piece's end ends with its last byte.
  if (end <= from || text[end - 1 - from] == '\n') return true;
  constexpr std::size_t kStep = std::size_t{1} << 12;
  while (to < fileSize) {
    const std::size_t more = std::min(to + kStep, fileSize);
    std::vector<char> tail;
    if (!readSpan(fd, to, more, tail)) return false;
    text.resize(to - from);
    text.insert(text.end(), tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(more - to));
    const void* nl = std::memchr(text.data() + (to - from), '\n', more - to);
    to = more;
    if (nl) break;
  }
  return true;
}

PieceLines countLines(const FilePiece& piece) {
  // The lines that begin in [begin, end) follow the newlines in [begin - 1, end - 1), and the
  // text holds the file from begin - 1 on.
  PieceLines count;
  bool blankStart = piece.begin == 0 && isSeparator(piece.text[0]);
  count.lines = piece.begin == 0 ? 1 : 0;
  countNewlines(piece.text, piece.end - 1 - piece.from, count.lines, blankStart);
  if (!blankStart) {
    count.filled = count.lines;
    return count;
  }
  // Only where some line begins with a separator can a line be blank.
  count.lines = 0;
  piece.forEachLine([&count](std::string_view line) {
    ++count.lines;
    std::string_view token;
    if (TokenScanner{line}.next(token)) ++count.filled;
    return true;
  });
  return count;
}

std::size_t countFilledLines(const std::string& file, int threadCount, std::size_t pieceBytes) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  std::size_t total = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const std::size_t fileSize = static_cast<std::size_t>(st.st_size);
    pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    std::vector<PieceLines> counts(pieceCount(fileSize, pieceBytes));
    std::vector<unsigned char> failed(counts.size(), 0);
    try {
      visitPieces(fd, fileSize, pieceBytes, std::max(threadCount, 1), 0, counts.size(),
                  [&](const FilePiece& at) {
                    if (at.readFailed)
                      failed[at.index] = 1;
                    else
                      counts[at.index] = countLines(at);
                  });
    } catch (...) {
      ::close(fd);
      throw;
    }
    for (const PieceLines& c : counts) total += c.filled;
    if (std::find(failed.begin(), failed.end(), 1) != failed.end()) total = 0;
  }
  ::close(fd);
  return total;
}
