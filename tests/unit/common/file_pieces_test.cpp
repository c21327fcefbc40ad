/*
 * Tests splitting a file into pieces: across all the pieces visitPieces must give each line
 * exactly once, whole and in order, whatever the piece size and thread count. countLines must
 * agree with the lines each piece gives, and the filled counts, per piece and for the whole file,
 * must match lines holding more than spaces, tabs and carriage returns.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/file_pieces.h"
#include "test_support.h"

namespace {
// The lines of `text` as the pieces must give them: split at '\n', a last line without one
// included, none after a final '\n'.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t nl = text.find('\n', p);
    const std::size_t end = nl == std::string::npos ? text.size() : nl;
    lines.push_back(text.substr(p, end - p));
    // Stepping past the newline leaves p at the end after a final '\n', so no empty line follows
    // it.
    p = end + 1;
  }
  return lines;
}
}  // namespace

TEST(FilePieces, EveryLineOnceWholeAndInOrderForAnyPiecesAndThreads) {
  const std::string longLine(300, 'w');
  // The texts cover an empty file, a lone newline, blank and whitespace-only lines, a CRLF ending,
  // a last line with no newline, and 300-character lines longer than most piece sizes.
  const std::vector<std::string> texts = {
      "",
      "\n",
      "a b 1\n\nc d 2\r\n  \t\n" + longLine + " x\ne f 3",
      " \nlead\n\n\n" + longLine + "\n" + longLine + "\nend\n",
  };
  for (const std::string& text : texts) {
    const std::string file = writeFile(scratchDir(), "t.txt", text);
    const int fd = open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const std::vector<std::string> expected = linesOf(text);
    std::size_t filled = 0;
    for (const std::string& line : expected)
      if (line.find_first_not_of(" \t\r") != std::string::npos) ++filled;
    for (const int threads : {1, 3})
      for (std::size_t piece = 1; piece <= text.size() + 1; ++piece) {
        SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes, threads " +
                     std::to_string(threads) + ", pieces of " + std::to_string(piece));
        const std::size_t count = pieceCount(text.size(), piece);
        std::vector<std::vector<std::string>> seen(count);
        std::vector<PieceLines> counted(count);
        // The callback may run on several threads, so results are stored by piece index and joined
        // in index order afterwards.
        visitPieces(fd, text.size(), piece, threads, 0, count, [&](const FilePiece& at) {
          ASSERT_FALSE(at.readFailed);
          counted[at.index] = countLines(at);
          at.forEachLine([&](std::string_view line) {
            seen[at.index].emplace_back(line);
            // Returning true asks forEachLine to go on to the next line.
            return true;
          });
        });
        std::vector<std::string> all;
        PieceLines total;
        for (std::size_t k = 0; k < count; ++k) {
          EXPECT_EQ(counted[k].lines, seen[k].size());
          all.insert(all.end(), seen[k].begin(), seen[k].end());
          total.filled += counted[k].filled;
        }
        // Concatenating the pieces' lines in index order must give the whole file's lines, so no
        // line is split, lost or repeated across a piece boundary.
        EXPECT_EQ(all, expected);
        EXPECT_EQ(total.filled, filled);
      }
    EXPECT_EQ(countFilledLines(file, 2, 5), filled);
    close(fd);
  }
  // A file that cannot be opened counts as zero filled lines.
  EXPECT_EQ(countFilledLines(scratchDir() + "/missing.txt", 2, 5), 0u);
}
