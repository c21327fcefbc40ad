#include "common/line_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

TEST(LineReader, LinesAcrossPieceBoundaries) {
  const std::string longLine(50, 'x');
  struct Case {
    const char* name;
    std::string text;
    const char* lines;  // each line followed by '|'
  } cases[] = {
      {"empty file", "", ""},
      {"one line break", "\n", "|"},
      {"last line without a break", "a\nbb\n\nccc", "a|bb||ccc|"},
      {"a carriage return before a break is dropped", "a\r\nb\rc\r\n\r\n", "a|b\rc||"},
      {"a line longer than a piece", "s\n" + longLine + "\nt\n", nullptr},
  };
  for (const Case& c : cases) {
    const std::string expected = c.lines ? c.lines : "s|" + longLine + "|t|";
    const std::string dir = scratchDir();
    const std::string plain = writeFile(dir, "f.txt", c.text);
    const std::string compressed = writeFile(dir, "f.gz", gzipped(c.text));
    for (const auto& [file, decoding] :
         {std::pair{plain, Decoding::plain}, std::pair{plain, Decoding::gzip},
          std::pair{compressed, Decoding::gzip}})
      for (std::size_t piece :
           {std::size_t{1}, std::size_t{3}, std::size_t{16}, LineReader::kPiece}) {
        SCOPED_TRACE(std::string(c.name) + ", " + file + ", piece " + std::to_string(piece));
        LineReader in(file, piece, decoding);
        ASSERT_TRUE(in.isOpen());
        std::string got;
        std::string_view line;
        std::size_t count = 0;
        while (in.next(line)) {
          got += std::string(line) + "|";
          EXPECT_EQ(in.lineNumber(), ++count);
        }
        EXPECT_EQ(got, expected);
        EXPECT_FALSE(in.failed());
        EXPECT_FALSE(in.next(line));  // stays at the end
      }
  }
  EXPECT_FALSE(LineReader(scratchDir() + "/missing.txt").isOpen());
}
