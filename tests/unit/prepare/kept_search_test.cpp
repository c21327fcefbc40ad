/*
 * Tests how a search output is turned into a kept file plus a record, and how checkKeptSearch
 * later judges them against a recipe text. recipeText renders a SearchRecipe: the query and target
 * proteomes, the program, its version and its settings. keepSearch replaces the two leading
 * protein indices of each output line with FASTA identifiers, writes the lines gzip-compressed to
 * the kept file, and writes the record. checkKeptSearch then returns Missing, Usable, Other or
 * Damaged. Each test writes its inputs into a fresh scratch folder.
 */
#include "prepare/kept_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/line_reader.h"
#include "prepare/proteome_file.h"
#include "test_support.h"

namespace {

// Writes the FASTA text as "<species>.fa" and reads it with residues not kept; the species name,
// protein count and digest are still filled in.
Proteome proteomeOf(const std::string& species, const std::string& text) {
  Proteome p;
  readProteomeFile({species, writeFile(scratchDir(), species + ".fa", text)}, false, p);
  return p;
}

// The lines of a file, inflated when gzip-compressed.
std::string inflated(const std::string& file) {
  // The reader hands back lines without their ends, so each one is given "\n" again. The result
  // matches the uncompressed text only when that text ended in a newline.
  LineReader in(file, LineReader::kPiece, Decoding::gzip);
  std::string s;
  std::string_view line;
  while (in.next(line)) s += std::string(line) + "\n";
  return s;
}

}  // namespace

TEST(KeptSearch, KeptWholeReusedWhenItFitsRedoneOtherwise) {
  const Proteome fly = proteomeOf("fly", ">sp|P1|A_FLY\nMKV\n>sp|P2|B_FLY\nMKL\n");
  const Proteome worm = proteomeOf("worm", ">W1 x\nMKV\n");
  const std::string dir = scratchDir();
  // The first two columns are 0-based indices into the query and target proteomes. "0 0" stands
  // for sp|P1|A_FLY against W1, and "1 0" for sp|P2|B_FLY against W1, as the expected kept lines
  // show. The other ten columns are copied unchanged.
  const std::string output = writeFile(dir, "hits.tsv",
                                       "0\t0\t100.0\t3\t0\t0\t1\t3\t1\t3\t1e-10\t9.5\n"
                                       "1\t0\t66.7\t3\t1\t0\t1\t3\t1\t3\t1e-3\t5\n");
  const std::string kept = dir + "/fly-worm.tsv.gz", record = dir + "/fly-worm.record";
  const SearchRecipe recipe{&fly, &worm, "diamond", "diamond version 2.1.3",
                            "evalue 1e-05 sensitivity default"};
  const std::string text = recipeText(recipe);
  // The first line of the recipe is a fixed title carrying a format number.
  EXPECT_EQ(text.substr(0, text.find("\n") + 1), "tandrel-prepare kept search 1\n");
  // Each proteome line gives the species, its protein count (2 for fly, 1 for worm) and its
  // digest, so a change to either proteome changes the text.
  EXPECT_NE(text.find("query fly 2 " + fly.digest + "\ntarget worm 1 " + worm.digest +
                      "\nprogram diamond diamond version 2.1.3\nsettings evalue 1e-05 "
                      "sensitivity default\n"),
            std::string::npos);

  // Before anything is kept, neither file exists.
  EXPECT_EQ(checkKeptSearch(kept, record, text), KeptSearch::Missing);
  std::string problem;
  // The return value is the number of lines kept. An empty problem means success.
  EXPECT_EQ(keepSearch(output, fly, worm, kept, record, text, problem), 2u);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(inflated(kept),
            "sp|P1|A_FLY\tW1\t100.0\t3\t0\t0\t1\t3\t1\t3\t1e-10\t9.5\n"
            "sp|P2|B_FLY\tW1\t66.7\t3\t1\t0\t1\t3\t1\t3\t1e-3\t5\n");
  EXPECT_EQ(checkKeptSearch(kept, record, text), KeptSearch::Usable);

  // Another version of the program, or other sequences: made otherwise.
  SearchRecipe newer = recipe;
  newer.version = "diamond version 2.1.9";
  // Both files are intact, but the recipe differs only in version, so the result is Other rather
  // than Damaged.
  EXPECT_EQ(checkKeptSearch(kept, record, recipeText(newer)), KeptSearch::Other);
  // A second worm protein changes the target line's count from 1 to 2 and changes the digest.
  const Proteome grown = proteomeOf("worm", ">W1 x\nMKV\n>W2\nMKK\n");
  EXPECT_EQ(checkKeptSearch(kept, record,
                            recipeText({&fly, &grown, "diamond", recipe.version, recipe.settings})),
            KeptSearch::Other);

  // A kept file cut short or altered, a record cut short: damaged.
  const std::string whole = readFile(kept), wholeRecord = readFile(record);
  // Dropping the last 3 bytes of the gzip data must be caught.
  writeFile(dir, "fly-worm.tsv.gz", whole.substr(0, whole.size() - 3));
  EXPECT_EQ(checkKeptSearch(kept, record, text), KeptSearch::Damaged);
  std::string altered = whole;
  // Flips the low bit of one byte in the middle of the compressed data.
  altered[whole.size() / 2] ^= 1;
  writeFile(dir, "fly-worm.tsv.gz", altered);
  EXPECT_EQ(checkKeptSearch(kept, record, text), KeptSearch::Damaged);
  writeFile(dir, "fly-worm.tsv.gz", whole);
  writeFile(dir, "fly-worm.record", wholeRecord.substr(0, wholeRecord.size() - 10));
  EXPECT_EQ(checkKeptSearch(kept, record, text), KeptSearch::Damaged);
  // A record holding only the recipe text is judged Damaged, so a whole record must hold more than
  // the recipe.
  writeFile(dir, "fly-worm.record", text);
  EXPECT_EQ(checkKeptSearch(kept, record, text), KeptSearch::Damaged);
  // With the record whole but the kept file gone, the result is Damaged, not Missing.
  unlink(kept.c_str());
  writeFile(dir, "fly-worm.record", wholeRecord);
  EXPECT_EQ(checkKeptSearch(kept, record, text), KeptSearch::Damaged);
}

TEST(KeptSearch, OutputThatNamesNoSequenceIsRefusedAndNothingKept) {
  const Proteome fly = proteomeOf("fly", ">P1\nMKV\n");
  const std::string dir = scratchDir();
  const std::string kept = dir + "/k.tsv.gz", record = dir + "/k.record";
  // The three lines fail in different ways: target index 1 does not exist in a one-protein
  // proteome, "P1" is an identifier where an index is expected, and the last line has only 11
  // columns.
  for (const char* line :
       {"0\t1\t100\t3\t0\t0\t1\t3\t1\t3\t1e-10\t9\n",  // no protein 1
        "P1\t0\t100\t3\t0\t0\t1\t3\t1\t3\t1e-10\t9\n", "0\t0\t100\t3\t0\t0\t1\t3\t1\t3\t1e-10\n"}) {
    SCOPED_TRACE(line);
    const std::string output = writeFile(dir, "hits.tsv", line);
    std::string problem;
    EXPECT_EQ(keepSearch(output, fly, fly, kept, record, "r\n", problem), 0u);
    // The quoted line drops its trailing newline; the (pointer, length) constructor takes size-1
    // characters.
    EXPECT_EQ(problem, output +
                           ": line 1: not a line of 12-column tabular output naming two "
                           "sequences: '" +
                           std::string(line, std::string(line).size() - 1) + "'");
    // filesIn lists names each followed by a space; only the search output remains, so a refusal
    // leaves neither a kept file nor a record behind.
    EXPECT_EQ(filesIn(dir), "hits.tsv ");
  }
  std::string problem;
  keepSearch(dir + "/none.tsv", fly, fly, kept, record, "r\n", problem);
  // An absent output file gets its own message.
  EXPECT_EQ(problem, dir + "/none.tsv: the search program wrote no output file");
}
