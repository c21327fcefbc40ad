#include "matchscore/match_score_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/fail.h"
#include "common/output_file.h"
#include "common/text_file.h"

namespace {
constexpr const char* kNotExist = "The match score file is not exist~!!!\n";
constexpr const char* kEmpty = "The match score file is empty~!!!\n";
constexpr const char* kWriteFailed = "could not be written completely";
constexpr const char* kCannotCreate = "cannot be created";
constexpr const char* kReadFailed = "could not be read completely";
// Positions after the previous line's second identifier where a line as this program writes it
// is looked for first: in such a file the next partner mostly comes right after.
constexpr std::size_t kLookAhead = 4;

// ---- writing ----

// Puts the slices of text into the file in slice order, whichever thread formats which. A
// thread whose slice is not next sleeps until it is: on a machine where other jobs hold a
// core, a spinning waiter would take the time that the thread it waits for needs.
class SliceWriter {
 public:
  explicit SliceWriter(OutputFile& file) : file_(file) {}

  // Waits until the slices before `slice` are written, writes `text` unless a write failed
  // already, then lets the next slice go.
  void write(std::size_t slice, const char* text, std::size_t size) {
    bool failed = false;
    {
      std::unique_lock<std::mutex> hold(lock_);
      turn_.wait(hold, [this, slice] { return next_ == slice; });
      failed = failed_;
    }
    // No other thread passes its wait before next_ moves on: one write at a time, in order.
    if (!failed) failed = !file_.write(text, size);
    {
      std::lock_guard<std::mutex> hold(lock_);
      failed_ = failed;
      ++next_;
    }
    turn_.notify_all();
  }

  // Whether some write failed; a thread reads it to skip formatting that would be lost.
  bool failed() {
    std::lock_guard<std::mutex> hold(lock_);
    return failed_;
  }

 private:
  OutputFile& file_;
  std::mutex lock_;
  std::condition_variable turn_;
  std::size_t next_ = 0;
  bool failed_ = false;
};

// The identifiers laid out for copying with fixed-size moves: each in a 16-byte slot followed
// by the blank that separates it from the next field. Empty when an identifier is too long.
struct IdSlots {
  static constexpr std::size_t kWidth = 16;
  std::vector<char> bytes;
  std::vector<unsigned char> length;  // of identifier and blank

  explicit IdSlots(const VecStr& idList) {
    for (const std::string& id : idList)
      if (id.size() >= kWidth) return;
    bytes.assign(idList.size() * kWidth, ' ');
    length.resize(idList.size());
    for (std::size_t i = 0; i < idList.size(); ++i) {
      idList[i].copy(bytes.data() + i * kWidth, idList[i].size());
      length[i] = static_cast<unsigned char>(idList[i].size() + 1);
    }
  }
};

// Formats the lines of entries [from, to) into `text` (grown when needed) and returns their
// length.
std::size_t formatLines(const PairEntry* from, const PairEntry* to, const VecStr& idList,
                        const IdSlots& slots, std::vector<char>& text) {
  std::size_t used = 0;
  if (!slots.bytes.empty()) {
    constexpr std::size_t kMost = 2 * IdSlots::kWidth + kRealChars + 1;
    for (const PairEntry* e = from; e != to; ++e) {
      if (text.size() - used < kMost) text.resize(std::max(2 * text.size(), used + kMost));
      char* p = text.data() + used;
      const std::size_t a = static_cast<std::size_t>(e->first);
      const std::size_t b = static_cast<std::size_t>(e->second);
      std::memcpy(p, slots.bytes.data() + a * IdSlots::kWidth, IdSlots::kWidth);
      p += slots.length[a];
      std::memcpy(p, slots.bytes.data() + b * IdSlots::kWidth, IdSlots::kWidth);
      p += slots.length[b];
      p = writeReal(p, e->value);
      *p++ = '\n';
      used = static_cast<std::size_t>(p - text.data());
    }
    return used;
  }
  for (const PairEntry* e = from; e != to; ++e) {
    const std::string& a = idList[static_cast<std::size_t>(e->first)];
    const std::string& b = idList[static_cast<std::size_t>(e->second)];
    const std::size_t most = a.size() + b.size() + 3 + kRealChars;
    if (text.size() - used < most) text.resize(std::max(2 * text.size(), used + most));
    char* p = text.data() + used;
    std::memcpy(p, a.data(), a.size());
    p += a.size();
    *p++ = ' ';
    std::memcpy(p, b.data(), b.size());
    p += b.size();
    *p++ = ' ';
    p = writeReal(p, e->value);
    *p++ = '\n';
    used = static_cast<std::size_t>(p - text.data());
  }
  return used;
}

// ---- reading ----

bool keyLess(const PairEntry& a, const PairEntry& b) {
  return a.first != b.first ? a.first < b.first : a.second < b.second;
}

// Identifier to dense index by open addressing over views of id2idx's keys, so a lookup
// builds no string.
class IdIndex {
 public:
  explicit IdIndex(const StrHash2Int& id2idx) {
    std::size_t size = 16;
    while (size < 2 * id2idx.size()) size *= 2;
    slots_.assign(size, Slot{std::string_view(), -1});
    mask_ = size - 1;
    for (const auto& [id, index] : id2idx) {
      std::size_t at = std::hash<std::string_view>{}(id)&mask_;
      while (slots_[at].index >= 0) at = (at + 1) & mask_;
      slots_[at] = Slot{id, index};
    }
  }
  // The dense index of `id`, or -1 when it is unknown.
  int find(std::string_view id) const {
    for (std::size_t at = std::hash<std::string_view>{}(id)&mask_;; at = (at + 1) & mask_) {
      const Slot& s = slots_[at];
      if (s.index < 0 || s.id == id) return s.index;
    }
  }

 private:
  struct Slot {
    std::string_view id;
    int index;
  };
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

// A score token as parseReal reads it. from_chars takes the common forms; what it refuses (a
// leading '+', hexadecimal, a value out of range, trailing text) goes to parseReal, so the
// accepted tokens and their values stay parseReal's.
bool parseScore(std::string_view token, double& value) {
  const char* end = token.data() + token.size();
  const auto res = std::from_chars(token.data(), end, value);
  if (res.ec == std::errc() && res.ptr == end) return true;
  return parseReal(token, value);
}

enum class LineKind { blank, entry, bad };

// Reads lines into entries. Remembers the previous line's identifiers: a file this program
// wrote holds every partner of one node in a row, partners in identifier order.
class LineParser {
 public:
  LineParser(const VecStr& idList, const IdIndex& index) : idList_(idList), index_(index) {}

  // Fills `entry` from a line, or `problem` (the cause, without the line number) when the
  // line stops the run.
  LineKind parse(std::string_view line, PairEntry& entry, std::string& problem) {
    if (parseUsual(line, entry)) return LineKind::entry;
    TokenScanner fields{line};
    std::string_view a, b, s;
    if (!fields.next(a)) return LineKind::blank;
    fields.next(b);  // a missing token stays empty
    fields.next(s);
    if (b.empty()) return refuse("second identifier missing", problem);
    if (s.empty()) return refuse("score missing", problem);
    if (lastFirst_ < 0 || a != idList_[static_cast<std::size_t>(lastFirst_)]) {
      lastFirst_ = index_.find(a);
      if (lastFirst_ < 0) return unknown(a, problem);
    }
    const int na = lastFirst_;
    const int nb = index_.find(b);
    if (nb < 0) return unknown(b, problem);
    lastSecond_ = nb;
    double score = 0.0;
    if (!parseScore(s, score) || !std::isfinite(score))
      return refuse("score '" + std::string(s) + "' is not a number", problem);
    entry = makeEntry(na, nb, score);
    return LineKind::entry;
  }

 private:
  // Dense indices follow identifier order: the smaller index is the smaller identifier.
  static PairEntry makeEntry(int na, int nb, double score) {
    return na < nb ? PairEntry{na, nb, score} : PairEntry{nb, na, score};
  }

  // Whether `text` begins with `id` followed by a blank.
  static bool beginsWithField(const char* text, std::size_t room, const std::string& id) {
    const std::size_t n = id.size();
    if (room <= n || text[n] != ' ') return false;
    for (std::size_t k = 0; k < n; ++k)
      if (text[k] != id[k]) return false;
    return true;
  }

  // The line as this program writes it, read without splitting it into tokens first: the previous
  // line's first identifier, one blank, one of the identifiers just after the previous second
  // one, one blank and a finite score that from_chars reads whole. False for any other line,
  // which the general path then reads (and accepts or refuses).
  bool parseUsual(std::string_view line, PairEntry& entry) {
    if (lastFirst_ < 0) return false;
    const char* p = line.data();
    const char* const end = p + line.size();
    const std::string& a = idList_[static_cast<std::size_t>(lastFirst_)];
    if (!beginsWithField(p, line.size(), a)) return false;
    p += a.size() + 1;
    const std::size_t from = static_cast<std::size_t>(lastSecond_ + 1);
    const std::size_t until = std::min(from + kLookAhead, idList_.size());
    const std::size_t room = static_cast<std::size_t>(end - p);
    for (std::size_t j = from; j < until; ++j) {
      const std::string& b = idList_[j];
      if (!beginsWithField(p, room, b)) continue;
      const char* const s = p + b.size() + 1;
      double score = 0.0;
      const auto res = std::from_chars(s, end, score);
      if (res.ec != std::errc() || res.ptr != end || !std::isfinite(score)) return false;
      lastSecond_ = static_cast<int>(j);
      entry = makeEntry(lastFirst_, lastSecond_, score);
      return true;
    }
    return false;
  }

  static LineKind refuse(std::string what, std::string& problem) {
    problem = std::move(what);
    return LineKind::bad;
  }
  static LineKind unknown(std::string_view id, std::string& problem) {
    return refuse("identifier '" + std::string(id) + "' is not a node of the data", problem);
  }

  const VecStr& idList_;
  const IdIndex& index_;
  int lastFirst_ = -1;
  int lastSecond_ = -1;
};

// Calls onLine(line) for every line that begins in file bytes [begin, end), in file order, while
// it returns true. `text` holds file bytes [from, to) as readPiece loads them: from is begin - 1
// (0 at the start of the file) and to lies past the end of the last line that begins in the
// piece, so every such line is there whole, however long.
template <class OnLine>
void forEachLine(const char* text, std::size_t from, std::size_t to, std::size_t fileSize,
                 std::size_t begin, std::size_t end, OnLine&& onLine) {
  auto at = [text, from](std::size_t pos) { return text + (pos - from); };
  auto offset = [text, from](const void* p) {
    return from + static_cast<std::size_t>(static_cast<const char*>(p) - text);
  };
  std::size_t p = begin;
  if (p > 0 && *at(p - 1) != '\n') {  // the piece begins inside a line of the piece before
    const void* nl = std::memchr(at(p), '\n', end - p);
    if (!nl) return;
    p = offset(nl) + 1;
  }
  while (p < end) {
    const void* nl = std::memchr(at(p), '\n', to - p);
    const std::size_t lineEnd = nl ? offset(nl) : fileSize;  // the last line may lack its newline
    if (!onLine(std::string_view(at(p), lineEnd - p))) return;
    p = lineEnd + 1;
  }
}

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

// Loads the bytes forEachLine needs for the piece [begin, end) into `text`: from the byte before
// it up to the end of the last line that begins in it, however far past `end` that line goes.
// False when the file cannot be read.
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

// Runs `visit(piece, text, begin, end, lines)` for every piece [begin, end) on `threadCount`
// threads, each with a text buffer of its own that holds the piece's file bytes from the one
// before `begin` (from byte 0 for the first piece) on (see readPiece); `lines(onLine)` walks the
// lines that begin in the piece (see forEachLine). A piece whose bytes cannot be read is marked
// readFailed instead.
template <typename Visit>
void visitPieces(int fd, std::size_t fileSize, std::size_t pieceBytes, int threadCount,
                 std::vector<Piece>& pieces, const Visit& visit) {
  const std::size_t count = pieces.size();
#pragma omp parallel num_threads(threadCount) default(none) \
    firstprivate(fd, fileSize, pieceBytes, count) shared(pieces, visit)
  {
    std::vector<char> text;  // this thread's piece of the file
#pragma omp for schedule(dynamic, 1)
    for (std::size_t k = 0; k < count; ++k) {
      Piece& piece = pieces[k];
      const std::size_t begin = k * pieceBytes, end = std::min(begin + pieceBytes, fileSize);
      std::size_t from = 0, to = 0;
      if (!readPiece(fd, begin, end, fileSize, text, from, to)) {
        piece.readFailed = true;
        continue;
      }
      visit(piece, text.data(), begin, end, [&](auto&& onLine) {
        forEachLine(text.data(), from, to, fileSize, begin, end, onLine);
      });
    }
  }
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

// Counts the lines and entries of every piece. A line begins at the start of the file and
// after every newline but the file's last byte. Only a piece where some line begins with a
// separator can hold blank lines; such a piece is counted line by line.
void countPieces(int fd, std::size_t fileSize, std::size_t pieceBytes, int threadCount,
                 std::vector<Piece>& pieces) {
  visitPieces(fd, fileSize, pieceBytes, threadCount, pieces,
              [](Piece& piece, const char* text, std::size_t begin, std::size_t end, auto&& lines) {
                // The lines that begin in [begin, end) follow the newlines in [begin - 1, end - 1),
                // and text holds the file from begin - 1 on.
                bool blankStart = begin == 0 && isSeparator(text[0]);
                piece.lines = begin == 0 ? 1 : 0;
                const std::size_t first = begin == 0 ? 0 : begin - 1;
                countNewlines(text, end - 1 - first, piece.lines, blankStart);
                if (!blankStart) {
                  piece.entries = piece.lines;
                  return;
                }
                piece.lines = 0;
                lines([&piece](std::string_view line) {
                  ++piece.lines;
                  std::string_view token;
                  if (TokenScanner{line}.next(token)) ++piece.entries;  // not blank
                  return true;
                });
              });
}

// Parses every counted piece into its range of `entries`. A piece stops at its first bad line.
void parsePieces(int fd, std::size_t fileSize, std::size_t pieceBytes, int threadCount,
                 const VecStr& idList, const IdIndex& index, std::vector<Piece>& pieces,
                 PairEntries& entries) {
  visitPieces(fd, fileSize, pieceBytes, threadCount, pieces,
              [&](Piece& piece, const char*, std::size_t, std::size_t, auto&& lines) {
                LineParser parser(idList, index);
                PairEntry* out = entries.data() + piece.firstEntry;
                std::size_t lineNo = piece.firstLine, made = 0;
                lines([&](std::string_view line) {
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
                int threadCount, const VecStr& idList, const IdIndex& index, PairTable& table) {
  std::vector<Piece> pieces((fileSize + pieceBytes - 1) / pieceBytes);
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
                const IdIndex& index, PairTable& table) {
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

void writeOutScores(const PairTable& matchScores, const VecStr& idList, const std::string& file,
                    int threadCount, std::size_t sliceEntries) {
  OutputFile output(file);
  if (!output.isOpen()) failInput(file, kCannotCreate);
  const std::size_t count = matchScores.entries.size();
  const std::size_t step = std::max<std::size_t>(sliceEntries, 1);
  const std::size_t slices = (count + step - 1) / step;
  const PairEntry* const entries = matchScores.entries.data();
  const IdSlots slots(idList);
  SliceWriter out(output);
  // Slice s goes to thread s % team; each thread formats into its own buffer and hands it to
  // the file in turn, while the other threads go on formatting.
#pragma omp parallel num_threads(std::max(threadCount, 1)) default(none) \
    firstprivate(count, step, slices, entries) shared(idList, slots, out)
  {
    std::vector<char> text;  // this thread's slice, grown to the longest one
#pragma omp for schedule(static, 1)
    for (std::size_t s = 0; s < slices; ++s) {
      const std::size_t length =
          out.failed() ? 0
                       : formatLines(entries + s * step, entries + std::min(count, (s + 1) * step),
                                     idList, slots, text);
      out.write(s, text.data(), length);
    }
  }
  // The region is over: no thread writes any more when the file is named or removed. A failed
  // write leaves no new file of that name.
  if (!output.commit()) failInput(file, kWriteFailed);
}

void readMatchScoreFile(const std::string& file, const VecStr& idList, const StrHash2Int& id2idx,
                        int threadCount, PairTable& matchScores, std::size_t pieceBytes) {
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

  const IdIndex index(id2idx);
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
