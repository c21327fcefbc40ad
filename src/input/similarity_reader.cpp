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

namespace {

constexpr const char* kNamesOnlyAnnouncement = "blast file: (for reading protein names only)";
// Pieces parsed between two registrations of new identifiers: enough to keep every thread
// busy, few enough that the pieces' entries and identifiers stay a small part of memory.
constexpr std::size_t kPiecesPerRound = 64;

// Where a line stops the run: its number within the piece (from 1), and what is wrong.
// Conditions about the line's form name the line; conflicts between species do not.
struct LineStop {
  std::size_t line = 0;  // 0: no stop
  bool numbered = false;
  std::string condition;
};

// Where a piece first met an identifier that the registry did not know when the round began.
struct FirstSight {
  std::size_t line;
  int field;  // its column, which gives its species
};

// What one piece of the file gives. Its entries go to their place in the table, their nodes
// load numbers, or ~k for the piece's new identifier k (registered, in the order met, once the
// pieces before it are, and then put in).
struct ParsedPiece {
  bool readFailed = false;
  std::size_t lines = 0;    // lines that begin in the piece, up to its stop
  std::size_t records = 0;  // those of them that are not blank
  VecStr fresh;
  std::vector<FirstSight> sights;  // of fresh[k]
  LineStop stop;
};

// Where the entries of a piece go: `room` places from `out` on, as the counting pass found.
struct PieceOutput {
  PairEntry* out = nullptr;
  std::size_t room = 0;
};

// The file's species and what the registry knew when the round began; only read while the
// pieces are parsed.
struct Columns {
  const std::string* species[3];  // [1] and [2]: the species of the first and second column
  bool sameSpecies;               // a file of one species with itself
  const NodeRegistry* nodes;
  // Per load number: bit c set when the identifier may stand in column c.
  const std::vector<unsigned char>* fits;
};

unsigned char fitsOf(const std::string& species, const Columns& c) {
  return static_cast<unsigned char>((species == *c.species[1] ? 2 : 0) |
                                    (species == *c.species[2] ? 4 : 0));
}

// The node of `id` in column `field`: a load number, or ~k for the piece's new identifier k.
// False when the identifier belongs to the other species (the piece's stop says so).
// `fresh` finds the piece's new identifiers by their text.
bool resolve(std::string_view id, std::uint32_t hash, int field, std::size_t line, const Columns& c,
             IdTable& fresh, ParsedPiece& piece, int& node) {
  const int known = c.nodes->id2num.find(id, hash);
  if (known >= 0) {
    node = known;
    if ((*c.fits)[static_cast<std::size_t>(known)] & (1u << field)) return true;
    piece.stop = LineStop{
        line, false,
        speciesConflict(id, c.nodes->id2sp[static_cast<std::size_t>(known)], *c.species[field])};
    return false;
  }
  int k = fresh.find(id, hash);
  if (k < 0) {
    k = fresh.add(id, hash);
    piece.fresh.emplace_back(id);
    piece.sights.push_back(FirstSight{line, field});
  } else if (!c.sameSpecies && piece.sights[static_cast<std::size_t>(k)].field != field) {
    piece.stop =
        LineStop{line, false,
                 speciesConflict(id, *c.species[piece.sights[static_cast<std::size_t>(k)].field],
                                 *c.species[field])};
    return false;
  }
  node = ~k;
  return true;
}

// A line split into its fields, its identifiers' places in the registry being loaded.
struct SplitLine {
  std::size_t line;                  // its number in the piece
  std::string_view id1, id2, score;  // no score: fewer than three fields
  std::uint32_t hash1, hash2;
};

// Lines split ahead of their reading: the registry is far larger than the processor's caches,
// and its places for a batch of lines are loaded together.
constexpr std::size_t kBatch = 16;

// Reads split lines into the piece, in order; false when one stops the run.
bool parseLines(const SplitLine* lines, std::size_t count, const Columns& c, PieceOutput& to,
                IdTable& fresh, ParsedPiece& piece) {
  for (const SplitLine* s = lines; s != lines + count; ++s) {
    auto refuse = [&](std::string condition) {
      piece.stop = LineStop{s->line, true, std::move(condition)};
      return false;
    };
    if (s->score.empty()) return refuse("expected two identifiers and a score");
    double score = 0.0;
    if (!parseReal(s->score, score))
      return refuse("score '" + std::string(s->score) + "' is not a number");
    // NaN, an infinity or a number beyond the double range would poison the whole prior.
    if (!std::isfinite(score))
      return refuse("score '" + std::string(s->score) + "' is not a finite number");
    int n1 = 0, n2 = 0;
    if (!resolve(s->id1, s->hash1, 1, s->line, c, fresh, piece, n1) ||
        !resolve(s->id2, s->hash2, 2, s->line, c, fresh, piece, n2))
      return false;
    if (to.out) {
      if (piece.records == to.room) {  // more lines than counted: the file changed meanwhile
        piece.readFailed = true;
        return false;
      }
      // Keys hold the smaller identifier first, so either orientation finds the pair.
      if (s->id2 < s->id1) std::swap(n1, n2);
      to.out[piece.records] = PairEntry{n1, n2, score};
    }
    ++piece.records;
  }
  return true;
}

// `fresh` is an empty table the piece may use; it is left empty.
void parsePiece(const FilePiece& at, const Columns& c, PieceOutput to, IdTable& fresh,
                ParsedPiece& piece) {
  if (at.readFailed) {
    piece.readFailed = true;
    return;
  }
  const IdTable& registry = c.nodes->id2num;
  SplitLine batch[kBatch];
  std::size_t held = 0;
  bool going = true;
  at.forEachLine([&](std::string_view text) {
    ++piece.lines;
    SplitLine& s = batch[held];
    TokenScanner fields{text};
    if (!fields.next(s.id1)) return true;  // blank line
    s.line = piece.lines;
    s.score = std::string_view();
    if (fields.next(s.id2) && fields.next(s.score)) {
      s.hash1 = IdTable::hashOf(s.id1);
      s.hash2 = IdTable::hashOf(s.id2);
      registry.prefetch(s.hash1);
      registry.prefetch(s.hash2);
    }
    if (++held == kBatch) {
      going = parseLines(batch, held, c, to, fresh, piece);
      held = 0;
    }
    return going;
  });
  if (going && held > 0) going = parseLines(batch, held, c, to, fresh, piece);
  if (going && to.out && piece.records != to.room) piece.readFailed = true;
  fresh.clear();
}

// Registers the new identifiers of a piece in the order the piece met them, and gives the
// load number of each. Stops the run at the piece's first stop in file order, which may be an
// identifier that an earlier piece registered for the other species: the piece met every one of
// its new identifiers before its own stop. `firstLine` is the number of lines of the file
// before the piece.
VecInt registerFresh(const std::string& file, const Columns& c, std::size_t firstLine,
                     NodeRegistry& nodes, std::vector<unsigned char>& fits, ParsedPiece& piece) {
  VecInt number(piece.fresh.size());
  for (std::size_t k = 0; k < number.size(); ++k) {
    const FirstSight sight = piece.sights[k];
    const std::string_view id = piece.fresh[k];
    const std::string& species = *c.species[sight.field];
    int known = nodes.id2num.find(id);
    if (known < 0) {
      known = addNode(nodes, id, species);
      fits.push_back(fitsOf(species, c));
    } else if (!(fits[static_cast<std::size_t>(known)] & (1u << sight.field))) {
      piece.stop =
          LineStop{sight.line, false,
                   speciesConflict(id, nodes.id2sp[static_cast<std::size_t>(known)], species)};
      break;
    }
    number[k] = known;
  }
  if (piece.stop.line > 0)
    failInput(file, piece.stop.numbered ? "line " + std::to_string(firstLine + piece.stop.line) +
                                              ": " + piece.stop.condition
                                        : piece.stop.condition);
  return number;
}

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
