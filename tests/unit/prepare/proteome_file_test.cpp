/*
 * Tests readProteomeFile, which reads a protein FASTA file, plain or gzip-compressed, into a
 * Proteome. For each protein it keeps the header's first word, the accession, entry and gene
 * names, the reviewed flag and the header line. When asked, it also keeps the residues
 * concatenated, with start offsets. A digest of identifiers and residues is always computed, and
 * records with no residues are left out and counted. Malformed or nucleotide files exit with
 * status 1 and a message naming the file and usually the line.
 */
#include "prepare/proteome_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// Each protein as "first|accession|entry|gene|r" (r for reviewed) followed by a space.
std::string names(const Proteome& p) {
  // Fields are joined with '/', and the header's line number follows '@'.
  std::string s;
  for (const ProteomeProtein& q : p.proteins)
    s += q.firstWord + "/" + q.accession + "/" + q.entryName + "/" + q.geneName + "/" +
         (q.reviewed ? "r" : "-") + "@" + std::to_string(q.line) + " ";
  return s;
}

// keep defaults to false, which leaves sequences empty.
Proteome read(const std::string& text, bool keep = false) {
  Proteome p;
  readProteomeFile({"X", writeFile(scratchDir(), "p.fa", text)}, keep, p);
  return p;
}

}  // namespace

TEST(ProteomeFile, NamesSequencesAndDigest) {
  // "sp|" marks a reviewed entry and "tr|" an unreviewed one; GN= gives the gene name. Spaces and
  // the CR inside sequence lines are dropped ("MDSEV AALV\r" gives "MDSEVAALV"), while lowercase
  // letters and '*' are kept as given.
  const std::string text =
      ">sp|P12345|ACT_YEAST Actin OS=Saccharomyces cerevisiae GN=ACT1 PE=1\n"
      "MDSEV AALV\r\n"
      "IDNGS\n"
      "\n"
      ">tr|Q9XYZ1|Q9XYZ1_YEAST Uncharacterized OS=yeast\n"
      "mkl*\n"
      ">FBpp0070000 type=protein; GN=notagene\n"
      "MAA\n";
  const Proteome p = read(text, true);
  EXPECT_EQ(names(p),
            "sp|P12345|ACT_YEAST/P12345/ACT_YEAST/ACT1/r@1 "
            "tr|Q9XYZ1|Q9XYZ1_YEAST/Q9XYZ1/Q9XYZ1_YEAST//-@5 "
            "FBpp0070000///notagene/-@7 ");
  EXPECT_EQ(p.sequences, "MDSEVAALVIDNGSmkl*MAA");
  // There is one more offset than there are proteins: the last, 21, is the end of the final
  // sequence and equals residues.
  EXPECT_EQ(p.sequenceStart, (std::vector<std::size_t>{0, 14, 18, 21}));
  EXPECT_EQ(p.residues, 21u);
  // The digest is a 32-character string.
  EXPECT_EQ(p.digest.size(), 32u);

  // The digest follows identifiers and residues, not line breaks, compression or descriptions.
  const std::string rewrapped =
      ">sp|P12345|ACT_YEAST other words\nMDSEVAALVIDNGS\n>tr|Q9XYZ1|Q9XYZ1_YEAST\nmk\nl*\n"
      ">FBpp0070000\nMAA";
  // read here keeps no residues, yet its digest matches, so the digest is computed whether or not
  // residues are kept.
  EXPECT_EQ(read(rewrapped).digest, p.digest);
  Proteome packed;
  readProteomeFile({"X", writeFile(scratchDir(), "p.fa.gz", gzipped(text))}, false, packed);
  EXPECT_EQ(packed.digest, p.digest);
  // Changing one residue (the last S to T) changes the digest.
  EXPECT_NE(read(">sp|P12345|ACT_YEAST\nMDSEVAALVIDNGT\n>tr|Q9XYZ1|Q9XYZ1_YEAST\nmkl*\n"
                 ">FBpp0070000\nMAA\n")
                .digest,
            p.digest);
  EXPECT_TRUE(p.sequences.size() > 0 && read(text).sequences.empty());
}

TEST(ProteomeFile, ALongSequenceLineIsReadInPieces) {
  // A sequence line of 3 MiB, longer than any piece the reader takes at once.
  const std::string residues(std::size_t{3} << 20, 'W');
  const Proteome p = read(">titin\n" + residues + "\n>b\nMK\n", true);
  EXPECT_EQ(p.proteins.size(), 2u);
  // The second protein starts right after the long one, so no residue was lost between pieces.
  EXPECT_EQ(p.sequenceStart[1], residues.size());
  EXPECT_EQ(p.sequences.substr(p.sequenceStart[1]), "MK");
}

TEST(ProteomeFile, EmptySequencesAreLeftOutAndWarned) {
  const Proteome p = read(">a\n>b desc\n\n>c\nMKV\n>d\n");
  EXPECT_EQ(names(p), "c////-@4 ");
  EXPECT_EQ(p.emptySequences, 3u);
  // The warning names the first empty record with its line and counts the rest.
  EXPECT_EQ(emptySequencesWarning(p),
            "warning: " + p.file +
                ": line 1: sequence 'a' is empty (and 2 more); left out of the search and the "
                "mapping\n");
  EXPECT_EQ(emptySequencesWarning(read(">a\nM\n")), "");
}

TEST(ProteomeFileDeathTest, FaultsNameTheFileAndTheLine) {
  const std::string nucleotides = ">c1 chromosome\nACGTTGCANNACGTAGCTAGCTAGGATCGATCGA\nACGTAA\n";
  struct Case {
    const char* name;
    std::string text;
    std::string condition;
  } cases[] = {
      {"identifier given twice", ">a x\nMK\n>b\nMK\n>a y\nMV\n",
       "line 5: identifier 'a' is given twice (first on line 1); every sequence needs an "
       "identifier of its own"},
      {"not FASTA", "protein1 protein2 combined_score\nA B 700\n",
       "line 1: not a FASTA file: expected a header line starting with '>' before the first "
       "sequence"},
      {"sequence before the first header", "\nMKV\n>a\nMK\n",
       "line 2: not a FASTA file: expected a header line starting with '>' before the first "
       "sequence"},
      {"header without identifier", ">a\nMK\n>  words\nMK\n",
       "line 3: a header without an identifier after '>'"},
      {"digit in a sequence", ">a\nMKV\n  10 MKV\n",
       "line 3: character '1' in the sequence of 'a'; a protein sequence holds letters and '*'"},
      {"binary", ">a\nMK\x01V\n",
       "line 2: byte 0x01 in the sequence of 'a'; a protein sequence holds letters and '*'"},
      {"nucleotides", nucleotides,
       "line 1: 100% of the letters are A, C, G, T, U or N: these are nucleotide sequences; give "
       "the species' protein sequences"},
      {"no sequence at all", "\n\n", "no sequence in the file; expected protein FASTA"},
      {"only empty records", ">a\n>b\n", "no sequence in the file; expected protein FASTA"},
      {"header over 1 MiB", ">" + std::string((std::size_t{1} << 20) + 1, 'x') + "\nMK\n",
       "line 1: a header line longer than 1 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeFile(scratchDir(), "p.fa", c.text);
    Proteome p;
    EXPECT_EXIT(readProteomeFile({"X", file}, false, p), ExitedWithCode(1),
                HasSubstr("Error: " + file + ": " + c.condition + "\n"));
  }
  // A protein whose residues happen to be mostly A, C, G and T stays a protein file.
  EXPECT_EQ(read(">a\nACGTACGTACGT\n>b\nMKVLWHHEERQPPSSDDIIKKL\n").proteins.size(), 2u);

  // Damage in compressed data is blamed on the damage, not on the garbled line before it.
  std::string packed = gzipped(">a\nMKV\n>b\nMKV\n", 0);
  packed[packed.size() - 5] ^= 0x55;  // the stored length no longer fits
  const std::string file = writeFile(scratchDir(), "p.fa.gz", packed);
  Proteome p;
  EXPECT_EXIT(readProteomeFile({"X", file}, false, p), ExitedWithCode(1),
              HasSubstr("Error: " + file + ": damaged or truncated gzip data"));
  // An absent file is refused before any line is read.
  EXPECT_EXIT(readProteomeFile({"X", scratchDir() + "/none.fa"}, false, p), ExitedWithCode(1),
              HasSubstr("cannot open the proteome file"));
}
