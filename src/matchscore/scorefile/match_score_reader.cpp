#include "matchscore/scorefile/match_score_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "common/fail.h"
#include "common/file_pieces.h"
#include "common/id_table.h"
#include "common/text_file.h"
#include "matchscore/scorefile/match_score_line.h"

namespace {
constexpr const char* kNotExist = "The match score file is not exist~!!!\n";
constexpr const char* kEmpty = "The match score file is empty~!!!\n";
constexpr const char* kReadFailed = "could not be read completely";

bool keyLess(const PairEntry& a, const PairEntry& b) {
  return a.first != b.first ? a.first < b.first : a.second < b.second;
}

// One piece of a regular file: counted by the first pass, parsed by the second.
struct Piece {
  std::size_t lines = 0;       // lines that begin in the piece
  std::size_t entries = 0;     // those of them that are not blank
  bool readFailed = false;     // or the file changed between the passes
  std::size_t firstLine = 0;   // lines of the file before the piece
  std::size_t firstEntry = 0;  // where its entries go in the table
  bool ordered = true;         // its entries in strictly increasing key order
  std::size_t badLine = 0;     // the number of its first bad line in the file, 0 when none
  std::string problem;         // what is wrong with that line
};

// Counts the lines and entries of every piece.
void countPieces(int fd, std::size_t fileSize, std::size_t pieceBytes, int threadCount,
                 std::vector<Piece>& pieces) {
  visitPieces(fd, fileSize, pieceBytes, threadCount, 0, pieces.size(),
              [&pieces](const FilePiece& at) {
                Piece& piece = pieces[at.index];
                if (at.readFailed) {
                  piece.readFailed = true;
                  return;
                }
                const PieceLines count = countLines(at);
                piece.lines = count.lines;
                piece.entries = count.filled;
              });
}

// Parses every counted piece into its range of `entries`. A piece stops at its first bad line.
void parsePieces(int fd, std::size_t fileSize, std::size_t pieceBytes, int threadCount,
                 const VecStr& idList, const IdTable& index, std::vector<Piece>& pieces,
                 PairEntries& entries) {
  visitPieces(fd, fileSize, pieceBytes, threadCount, 0, pieces.size(), [&](const FilePiece& at) {
    Piece& piece = pieces[at.index];
    if (at.readFailed) {
      piece.readFailed = true;
      return;
    }
    LineParser parser(idList, index);
    PairEntry* out = entries.data() + piece.firstEntry;
    std::size_t lineNo = piece.firstLine, made = 0;
    at.forEachLine([&](std::string_view line) {
      ++lineNo;
      PairEntry entry;
      switch (parser.parse(line, entry, piece.problem)) {
        case LineKind::blank:
          return true;
        case LineKind::bad:
          piece.badLine = lineNo;
          return false;
        case LineKind::entry:
          break;
      }
      if (made == piece.entries) {  // more than counted: the file changed
        piece.readFailed = true;
        return false;
      }
      if (made > 0 && !keyLess(out[made - 1], entry)) piece.ordered = false;
      out[made++] = entry;
      return true;
    });
    if (piece.badLine == 0 && made != piece.entries) piece.readFailed = true;
  });
}

// Reads a regular file in pieces on `threadCount` threads into the end of table.entries.
// Returns true when the entries read are in strictly increasing key order.
bool readPieces(const std::string& file, int fd, std::size_t fileSize, std::size_t pieceBytes,
                int threadCount, const VecStr& idList, const IdTable& index, PairTable& table) {
  std::vector<Piece> pieces(pieceCount(fileSize, pieceBytes));
  countPieces(fd, fileSize, pieceBytes, threadCount, pieces);
  std::size_t lines = 0, entries = table.entries.size();
  for (Piece& piece : pieces) {
    if (piece.readFailed) failInput(file, kReadFailed);
    piece.firstLine = lines;
    piece.firstEntry = entries;
    lines += piece.lines;
    entries += piece.entries;
  }
  const std::size_t before = table.entries.size();
  // The new entries stay uninitialised until the parse writes them, so their pages are first
  // touched (and zeroed by the system) by the threads that fill them, all at once. The table
  // takes ordinary pages: on a virtual machine that hands memory idle for a few seconds back
  // to its host, large pages come back slowly (0.6 to 1.1 s for the 459 MB of a 5-way file,
  // against 0.16 s in small pages), and a read is often the first thing a run does.
  table.entries.reserve(entries);
  table.entries.resize(entries);
  parsePieces(fd, fileSize, pieceBytes, threadCount, idList, index, pieces, table.entries);

  // The first bad line in file order stops the run, whatever later pieces hold.
  bool ordered = before == 0;
  const PairEntry* last = nullptr;
  for (const Piece& piece : pieces) {
    if (piece.badLine > 0 || piece.readFailed) {
      table.entries.resize(before);  // what a stopped piece left unwritten is never seen
      if (piece.badLine > 0)
        failInput(file, "line " + std::to_string(piece.badLine) + ": " + piece.problem);
      failInput(file, kReadFailed);
    }
    if (piece.entries == 0) continue;
    const PairEntry* head = table.entries.data() + piece.firstEntry;
    if (!piece.ordered || (last && !keyLess(*last, *head))) ordered = false;
    last = head + piece.entries - 1;
  }
  return ordered;
}

// Reads a file that cannot be read twice (a pipe) once, in order, appending to table.entries;
// `first` is its first byte, read already.
void readStream(const std::string& file, int fd, char first, const VecStr& idList,
                const IdTable& index, PairTable& table) {
  std::vector<char> text(kScorePieceBytes);
  text[0] = first;
  std::size_t held = 1, lineNo = 0;
  bool atEnd = false;
  LineParser parser(idList, index);
  std::string problem;
  while (!atEnd) {
    const ssize_t got = ::read(fd, text.data() + held, text.size() - held);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failInput(file, kReadFailed);
    atEnd = got == 0;
    held += static_cast<std::size_t>(got);
    std::size_t p = 0;
    while (p < held) {
      const void* nl = std::memchr(text.data() + p, '\n', held - p);
      const std::size_t lineEnd =
          nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) : held;
      if (!nl && !atEnd) break;  // the line goes on in the next read
      ++lineNo;
      PairEntry entry;
      switch (parser.parse(std::string_view(text.data() + p, lineEnd - p), entry, problem)) {
        case LineKind::blank:
          break;
        case LineKind::bad:
          failInput(file, "line " + std::to_string(lineNo) + ": " + problem);
        case LineKind::entry:
          table.entries.push_back(entry);
          break;
      }
      p = lineEnd + 1;
    }
    if (p < held) std::memmove(text.data(), text.data() + p, held - p);
    held = p < held ? held - p : 0;
    if (held == text.size()) text.resize(2 * text.size());  // one line fills the buffer
  }
}
}  // namespace

void readMatchScoreFile(const std::string& file, const VecStr& idList, int threadCount,
                        PairTable& matchScores, std::size_t pieceBytes) {
  // The fixed texts stay the last line of these stops; the line before names the file.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    failRun("Error: " + file + ": cannot be opened (" + std::strerror(errno) + ")\n" + kNotExist);
  // Closed however the reading ends (a stop handler may unwind past it).
  const std::unique_ptr<const int, void (*)(const int*)> closer(&fd,
                                                                [](const int* f) { ::close(*f); });
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // A pipe is read as a stream; a directory (or any other kind of file) is no score file.
  if (!regular && !S_ISFIFO(st.st_mode)) failInput(file, kNotRegularFile);
  char first = 0;
  const ssize_t got = regular ? ::pread(fd, &first, 1, 0) : ::read(fd, &first, 1);
  if (got != 1) failRun("Error: " + file + ": the file is empty\n" + kEmpty);
  if (first == ' ' || first == '\t')
    failRun("Error: " + file + ": the file begins with a blank or a tab\n" + kEmpty);

  const IdTable index(idList);
  const int nodeCount = static_cast<int>(idList.size());
  if (regular) {
    const bool ordered = readPieces(file, fd, static_cast<std::size_t>(st.st_size),
                                    std::max<std::size_t>(pieceBytes, 1), std::max(threadCount, 1),
                                    idList, index, matchScores);
    if (ordered)
      buildRows(matchScores, nodeCount);
    else
      finalizePairsInPlace(matchScores, nodeCount);
    return;
  }
  readStream(file, fd, first, idList, index, matchScores);
  finalizePairsInPlace(matchScores, nodeCount);
}
