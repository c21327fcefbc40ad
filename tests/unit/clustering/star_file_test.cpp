/*
 * Tests the star file: export writes a rank line, then for each star a header of center and
 * six-digit weight followed by one line per branch, and import reads it back, reports progress on
 * standard error, and ends the process with code 1 when a file cannot be used. A check of star
 * identifiers against a table of known identifiers is tested too. The cluster file functions are
 * tested for opening, writing lines, truncating and failing to open.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "clustering/cluster_file.h"
#include "clustering/star_file.h"
#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

TEST(StarFile, ExactFormatAndRoundTrip) {
  const std::string dir = scratchDir();
  const std::string file = dir + "/stars_P.txt";
  std::vector<Star> stars = {
      makeStar("p1", 2, {{"q1", "q2"}, {"r1"}}, 0.123456789),
      makeStar("p2", 2, {{}, {"r2", "r1"}}, 0.0000123456789),  // branch 0 empty
  };
  VecInt ranks = {10, 0, 1, 0, 10, 0, 1};
  // With 2 branches, each star takes a header and two branch lines. A branch line has 10 slots:
  // each identifier is followed by one space and each unused slot is one space. So "r1" gives "r1"
  // plus 10 spaces, and an empty branch gives 10 spaces. The weight 0.0000123456789 is printed in
  // six digits as 1.23457e-05.
  export_stars_and_ranks(stars, 2, ranks, file);
  EXPECT_EQ(readFile(file),
            "10 0 1 0 10 0 1 \n"
            "p1 0.123457\n"
            "q1 q2         \n"
            "r1          \n"
            "p2 1.23457e-05\n"
            "          \n"
            "r2 r1         \n");

  std::vector<Star> back;
  // Starting every rank at 99 shows that import overwrites each value rather than leaving it.
  VecInt ranksBack(7, 99);
  EXPECT_EQ(captureStderr([&] { import_stars_and_ranks(back, 2, ranksBack, file); }),
            "Loading ranks\nLoading the 1th star.\nLoading the 2th star.\n");
  EXPECT_EQ(ranksBack, ranks);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].center, "p1");
  // Only the six printed digits survive the round trip, so the weight read back is 0.123457, not
  // the value first stored.
  EXPECT_EQ(back[0].weight, 0.123457);
  // The leaves come back with an empty branch kept empty and identifiers in their written order
  // ("r2" before "r1").
  EXPECT_EQ(back[0].leaves, stars[0].leaves);
  EXPECT_EQ(back[1].center, "p2");
  EXPECT_EQ(back[1].weight, 1.23457e-05);
  EXPECT_EQ(back[1].leaves, stars[1].leaves);
}

TEST(StarFile, NoStarsKeepsOnlyTheRankLine) {
  const std::string dir = scratchDir();
  const std::string file = dir + "/stars_E.txt";
  // With no stars the file holds only the ranks, each followed by a space.
  export_stars_and_ranks({}, 1, {3, 10}, file);
  EXPECT_EQ(readFile(file), "3 10 \n");
  std::vector<Star> back;
  VecInt ranks(2, 0);
  EXPECT_EQ(captureStderr([&] { import_stars_and_ranks(back, 1, ranks, file); }),
            "Loading ranks\n");
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(ranks, (VecInt{3, 10}));
}

// The identifiers are 151 characters long, so the branch line is over 450 bytes; import must still
// return every identifier whole.
TEST(StarFile, LongLinesAreReadWhole) {
  const std::string dir = scratchDir();
  const std::string file = dir + "/stars_L.txt";
  const std::string longId(150, 'x');
  std::vector<Star> stars = {
      makeStar(longId + "c", 1, {{longId + "0", longId + "1", longId + "2"}})};
  export_stars_and_ranks(stars, 1, {0}, file);
  std::vector<Star> back;
  VecInt ranks(1);
  captureStderr([&] { import_stars_and_ranks(back, 1, ranks, file); });
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].center, longId + "c");
  EXPECT_EQ(back[0].leaves, stars[0].leaves);
}

// Each case runs in a child process through EXPECT_EXIT, which must end with code 1 and print the
// message. `nodes` sizes the rank vector, and the rank line must hold exactly that many values. A
// file that starts with a space or tab counts as empty.
TEST(StarFile, StopsOnUnusableFiles) {
  const std::string dir = scratchDir();
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    int nodes;
    const char* message;
  } cases[] = {
      {"missing", nullptr, 1, "Loading ranks\nThe star file,@ is not exist~!!!\n"},
      {"empty", "", 1, "Loading ranks\nThe star file,@ is empty~!!!\n"},
      {"leading space", " 1\n", 1, "The star file,@ is empty~!!!\n"},
      {"leading tab", "\t1\n", 1, "The star file,@ is empty~!!!\n"},
      {"short rank line", "1 2\np 0.5\nq \n", 3,
       "Error: @: the rank line holds 2 ranks, 3 expected (one per node)\n"},
      {"header without weight", "0 \np\nq \n", 1,
       "Error: @: star 1: header line 'p' does not hold a center and a weight\n"},
      {"weight not a number", "0 \np w\nq \n", 1,
       "Error: @: star 1: header line 'p w' does not hold a center and a weight\n"},
      {"truncated star", "0 \np 0.5\n", 1,
       "Error: @: star 1 (p): the file ends before its 1 branch lines\n"},
      {"branch too long", "0 \np 0.5\na b c d e f g h i j k \n", 1,
       "Error: @: star 1 (p): branch 0 holds more than 10 identifiers\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir + "/stars_" + std::to_string(n++) + ".txt";
    // writeFile takes the folder and a name inside it, so the "dir/" prefix is cut off the path.
    if (c.content) writeFile(dir, file.substr(dir.size() + 1), c.content);
    std::string message = c.message;
    // The '@' in each expected message stands where the path of that case's file is printed.
    message.replace(message.find('@'), 1, file);
    EXPECT_EXIT(
        {
          std::vector<Star> stars;
          VecInt ranks(static_cast<std::size_t>(c.nodes));
          import_stars_and_ranks(stars, 1, ranks, file);
        },
        ExitedWithCode(1), HasSubstr(message));
  }
}

TEST(StarFile, UnknownIdentifierStopsNamingFileAndIdentifier) {
  // The identifier check returns only when every center and leaf is a key of the table. At the
  // first unknown identifier it exits with code 1 and names it together with the file.
  StrHash2Int id2idx = {{"p", 0}, {"q", 1}};
  std::vector<Star> fine = {makeStar("p", 1, {{"q"}})};
  check_star_identifiers(fine, id2idx, "stars_P.txt");  // returns
  std::vector<Star> badLeaf = {makeStar("p", 1, {{"q", "zz"}})};
  EXPECT_EXIT(check_star_identifiers(badLeaf, id2idx, "stars_P.txt"), ExitedWithCode(1),
              HasSubstr("Error: stars_P.txt: identifier 'zz' is not in the current data\n"));
  std::vector<Star> badCenter = {makeStar("yy", 1, {})};
  EXPECT_EXIT(check_star_identifiers(badCenter, id2idx, "stars_P.txt"), ExitedWithCode(1),
              HasSubstr("identifier 'yy'"));
}

TEST(StarFile, UnwritableFileStops) {
  // A path whose folder does not exist cannot be opened, so export stops with code 1.
  EXPECT_EXIT(export_stars_and_ranks({}, 1, {}, "/nonexistent-dir/stars_P.txt"), ExitedWithCode(1),
              HasSubstr("Error opening file: /nonexistent-dir/stars_P.txt\n"));
}

TEST(ClusterFile, LinesTruncationAndOpenFailure) {
  const std::string dir = scratchDir();
  const std::string path = writeFile(dir, "clusters.txt", "old content\n");
  ClusterFile file;
  // Opening an existing file truncates it. Each identifier is written with a trailing space and
  // the line ends with a newline, while an empty list writes nothing at all.
  open_cluster_file(path, file);
  write_cluster_line(file, {"q1", "r1", "p1"});
  write_cluster_line(file, {});  // no empty line
  write_cluster_text(file, "a b c \n");
  close_cluster_file(file);
  EXPECT_EQ(readFile(path), "q1 r1 p1 \na b c \n");

  ClusterFile empty;
  // Opening and closing with nothing written still leaves an empty file.
  open_cluster_file(path, empty);
  close_cluster_file(empty);
  EXPECT_EQ(readFile(path), "");

  ClusterFile bad;
  EXPECT_EXIT(open_cluster_file("/nonexistent-dir/out.txt", bad), ExitedWithCode(1),
              HasSubstr("Error opening file: /nonexistent-dir/out.txt\n"));
}
