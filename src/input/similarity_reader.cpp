#include "input/similarity_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "common/console.h"
#include "common/fail.h"
#include "common/file_pieces.h"
#include "common/text_file.h"
#include "input/similarity_piece.h"

namespace {

constexpr const char* kNamesOnlyAnnouncement = "blast file: (for reading protein names only)";
// Pieces parsed between two registrations of new identifiers: enough to keep every thread
// busy, few enough that the pieces' entries and identifiers stay a small part of memory.
constexpr std::size_t kPiecesPerRound = 64;

// Counts the lines of every piece of the file that hold a record, for the table's room. A
// piece that cannot be read ends the counting: the pieces before it are parsed first, so that a
// bad line among them is still reported before the failed read.
std::vector<std::size_t> countRecords(int fd, std::size_t fileSize, std::size_t pieceBytes,
                                      int threadCount) {
  std::vector<PieceLines> counts(pieceCount(fileSize, pieceBytes));
  std::vector<unsigned char> failed(counts.size(), 0);
  visitPieces(fd, fileSize, pieceBytes, threadCount, 0, counts.size(), [&](const FilePiece& at) {
    if (at.readFailed)
      failed[at.index] = 1;
    else
      counts[at.index] = countLines(at);
  });
  std::vector<std::size_t> records;
  for (std::size_t k = 0; k < counts.size() && !failed[k]; ++k) records.push_back(counts[k].filled);
  return records;
}

// Opens a similarity file for reading and gives its size; -1 for a missing file, which
// contributes nothing. Anything else at the path must be a readable regular file.
int openSimilarity(const std::string& file, std::size_t& fileSize) {
  switch (inputFileAt(file)) {
    case InputFile::missing:
      return -1;
    case InputFile::notRegular:
      failInput(file, kNotRegularFile);
    case InputFile::regular:
      break;
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) failInput(file, kUnreadableFile);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    failInput(file, kUnreadableFile);
  }
  fileSize = static_cast<std::size_t>(st.st_size);
  return fd;
}

// Where each readable piece's records go in the table, which is sized for all of them;
// `records` holds the pieces' record counts (fewer pieces than the file's when one cannot be
// read).
void placeRecords(int fd, std::size_t fileSize, std::size_t pieceBytes, int threadCount,
                  PairTable& scores, std::vector<std::size_t>& firstEntry,
                  std::vector<std::size_t>& records) {
  records = countRecords(fd, fileSize, pieceBytes, threadCount);
  std::size_t total = scores.entries.size();
  for (const std::size_t r : records) {
    firstEntry.push_back(total);
    total += r;
  }
  reserveEntries(scores.entries, total);
  scores.entries.resize(total);
}

// Takes the parsed pieces of a round in file order (the first stop of the file is the one
// reported, whatever later pieces hold): registers their new identifiers, puts the load numbers
// of those in their entries (the round's first piece's entries start at scores->entries[
// firstEntry[0]], when there are scores), and adds the lines and records read.
void takeRound(const std::string& file, const Columns& c, const std::size_t* firstEntry,
               std::vector<ParsedPiece>& parsed, NodeRegistry& nodes,
               std::vector<unsigned char>& fits, PairTable* scores, std::size_t& lines,
               int& count) {
  for (std::size_t k = 0; k < parsed.size(); ++k) {
    ParsedPiece& piece = parsed[k];
    const VecInt number = registerFresh(file, c, lines, nodes, fits, piece);
    if (piece.readFailed) failInput(file, kUnreadableFile);
    lines += piece.lines;
    count += static_cast<int>(piece.records);
    if (scores && !number.empty()) {
      PairEntry* e = scores->entries.data() + firstEntry[k];
      for (PairEntry* end = e + piece.records; e != end; ++e) {
        if (e->first < 0) e->first = number[static_cast<std::size_t>(~e->first)];
        if (e->second < 0) e->second = number[static_cast<std::size_t>(~e->second)];
      }
    }
    piece = ParsedPiece{};
  }
}

int readSimilarity(const std::string& file, const std::string& species1,
                   const std::string& species2, NodeRegistry& nodes, PairTable* scores,
                   int threadCount, std::size_t pieceBytes) {
  std::size_t fileSize = 0;
  const int fd = openSimilarity(file, fileSize);
  if (fd < 0) return 0;
  // Closed however the reading ends (a stop handler may unwind past it).
  const std::unique_ptr<const int, void (*)(const int*)> closer(&fd,
                                                                [](const int* f) { ::close(*f); });
  pieceBytes = std::max<std::size_t>(pieceBytes, 1);
  threadCount = std::max(threadCount, 1);

  std::vector<unsigned char> fits(nodes.idList.size());
  Columns c{{nullptr, &species1, &species2}, species1 == species2, &nodes, &fits};
  for (std::size_t n = 0; n < fits.size(); ++n) fits[n] = fitsOf(nodes.id2sp[n], c);

  // With scores, every piece's records get their places in the table before the parse.
  const std::size_t pieces = pieceCount(fileSize, pieceBytes);
  std::vector<std::size_t> firstEntry, records;
  if (scores) placeRecords(fd, fileSize, pieceBytes, threadCount, *scores, firstEntry, records);
  const std::size_t readable = scores ? records.size() : pieces;

  std::vector<IdTable> freshTables(static_cast<std::size_t>(threadCount));  // one per thread
  std::size_t lines = 0;
  int count = 0;
  for (std::size_t first = 0; first < readable; first += kPiecesPerRound) {
    std::vector<ParsedPiece> parsed(std::min(kPiecesPerRound, readable - first));
    const int team = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(threadCount), parsed.size()));
    visitPieces(fd, fileSize, pieceBytes, team, first, parsed.size(), [&](const FilePiece& at) {
      PieceOutput to;
      if (scores)
        to = PieceOutput{scores->entries.data() + firstEntry[at.index], records[at.index]};
      parsePiece(at, c, to, freshTables[at.thread], parsed[at.index - first]);
    });
    takeRound(file, c, scores ? firstEntry.data() + first : nullptr, parsed, nodes, fits, scores,
              lines, count);
  }
  if (readable < pieces) failInput(file, kUnreadableFile);
  return count;
}

}  // namespace

int readBlastScoresFile(const std::string& file, const std::string& species1,
                        const std::string& species2, NodeRegistry& nodes, PairTable& scores,
                        int threadCount, std::size_t pieceBytes) {
  return readSimilarity(file, species1, species2, nodes, &scores, threadCount, pieceBytes);
}

int readBlastScoresFile(const std::string& file, const std::string& species1,
                        const std::string& species2, NodeRegistry& nodes, int threadCount,
                        std::size_t pieceBytes) {
  writeErr(std::string(kNamesOnlyAnnouncement) + file + "\n");
  return readSimilarity(file, species1, species2, nodes, nullptr, threadCount, pieceBytes);
}

int readSimilarityNames(const std::string& file, const std::string& species1,
                        const std::string& species2, NodeRegistry& nodes, int threadCount,
                        std::size_t pieceBytes) {
  return readSimilarity(file, species1, species2, nodes, nullptr, threadCount, pieceBytes);
}
