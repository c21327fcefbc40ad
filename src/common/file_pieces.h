// A regular file read by several threads at once, in pieces of a fixed size, each piece handed
// out as its whole lines: a line belongs to the piece in which it begins, however far past the
// piece's end it goes, so every line of the file is seen exactly once and whole.
//
// Lines end at '\n' (a carriage return before it stays part of the line, as a separator for
// token scanners); the last line needs no '\n'. A line begins at the start of the file and
// after every '\n' but the file's last byte.
#pragma once

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// One piece [begin, end) of a file, with the file bytes [from, to) that its lines need: from is
// begin - 1 (0 for the first piece), so the piece can tell whether a line begins at `begin`,
// and `to` lies past the end of the last line that begins in the piece.
struct FilePiece {
  std::size_t index = 0;   // the piece's number: begin = index * piece size
  std::size_t thread = 0;  // the visiting thread's number, below the thread count asked for
  std::size_t begin = 0, end = 0, fileSize = 0;
  bool readFailed = false;  // the bytes could not be read: text is null
  const char* text = nullptr;
  std::size_t from = 0, to = 0;

  // Calls onLine(line) for every line that begins in the piece, in file order, while onLine
  // returns true.
  template <class OnLine>
  void forEachLine(OnLine&& onLine) const;
};

// Lines that begin in a piece, and those of them that hold a token (see TokenScanner).
struct PieceLines {
  std::size_t lines = 0;
  std::size_t filled = 0;
};

// Counts the lines of a piece that was read, mostly without splitting it into lines.
PieceLines countLines(const FilePiece& piece);

// Lines holding a token in the regular file `file`, counted by `threadCount` threads in pieces
// of `pieceBytes` bytes; 0 when the file cannot be opened or read. For sizing a table before
// the file is parsed.
std::size_t countFilledLines(const std::string& file, int threadCount, std::size_t pieceBytes);

// Pieces of `pieceBytes` bytes (at least 1) that a file of `fileSize` bytes has.
inline std::size_t pieceCount(std::size_t fileSize, std::size_t pieceBytes) {
  return (fileSize + pieceBytes - 1) / pieceBytes;
}

// Loads into `text` the bytes that piece [begin, end) of the open file `fd` needs and sets
// `from` and `to` (see FilePiece); false when the file cannot be read.
bool readPiece(int fd, std::size_t begin, std::size_t end, std::size_t fileSize,
               std::vector<char>& text, std::size_t& from, std::size_t& to);

// Runs visit(piece) for pieces first .. first + count - 1 of the open regular file `fd` on
// `threadCount` threads, in no set order, each thread loading its pieces into a buffer of its
// own. `visit` must be safe to run on several pieces at once (it writes only what belongs to its
// piece) and may throw std::bad_alloc only: running out of memory in any piece is thrown again
// once the threads have ended.
template <class Visit>
void visitPieces(int fd, std::size_t fileSize, std::size_t pieceBytes, int threadCount,
                 std::size_t first, std::size_t count, const Visit& visit);

// ---- implementation ----

template <class OnLine>
void FilePiece::forEachLine(OnLine&& onLine) const {
  const char* const base = text;
  const std::size_t origin = from;
  auto at = [base, origin](std::size_t pos) { return base + (pos - origin); };
  auto offset = [base, origin](const void* p) {
    return origin + static_cast<std::size_t>(static_cast<const char*>(p) - base);
  };
  std::size_t p = begin;
  if (p > 0 && *at(p - 1) != '\n') {  // the piece begins inside a line of the piece before
    const void* nl = std::memchr(at(p), '\n', end - p);
    if (!nl) return;
    p = offset(nl) + 1;
  }
  while (p < end) {
    const void* nl = std::memchr(at(p), '\n', to - p);
    const std::size_t lineEnd = nl ? offset(nl) : fileSize;  // the last line may lack its '\n'
    if (!onLine(std::string_view(at(p), lineEnd - p))) return;
    p = lineEnd + 1;
  }
}

// The team's part of visitPieces, kept out of line: a function holding a parallel region starts
// the threading runtime when it is entered, even where no team is needed.
template <class PieceAt, class Visit>
[[gnu::noinline]] void visitPiecesOnTeam(int threadCount, std::size_t first, std::size_t count,
                                         const PieceAt& pieceAt, const Visit& visit) {
  bool outOfMemory = false;
#pragma omp parallel num_threads(threadCount) default(none) firstprivate(first, count) \
    shared(pieceAt, visit, outOfMemory)
  {
    std::vector<char> text;  // this thread's piece of the file
    const std::size_t thread = static_cast<std::size_t>(omp_get_thread_num());
#pragma omp for schedule(dynamic, 1)
    for (std::size_t k = first; k < first + count; ++k) {
      // No exception may leave the region: running out of memory is reported after it.
      try {
        visit(pieceAt(k, thread, text));
      } catch (const std::bad_alloc&) {
#pragma omp atomic write
        outOfMemory = true;
      }
    }
  }
  if (outOfMemory) throw std::bad_alloc();
}

template <class Visit>
void visitPieces(int fd, std::size_t fileSize, std::size_t pieceBytes, int threadCount,
                 std::size_t first, std::size_t count, const Visit& visit) {
  auto pieceAt = [fd, fileSize, pieceBytes](std::size_t k, std::size_t thread,
                                            std::vector<char>& text) {
    FilePiece piece;
    piece.index = k;
    piece.thread = thread;
    piece.begin = k * pieceBytes;
    piece.end = std::min(piece.begin + pieceBytes, fileSize);
    piece.fileSize = fileSize;
    piece.readFailed = !readPiece(fd, piece.begin, piece.end, fileSize, text, piece.from, piece.to);
    if (!piece.readFailed) piece.text = text.data();
    return piece;
  };
  if (threadCount > 1 && count > 1) {
    visitPiecesOnTeam(threadCount, first, count, pieceAt, visit);
    return;
  }
  std::vector<char> text;
  for (std::size_t k = first; k < first + count; ++k) visit(pieceAt(k, 0, text));
}
