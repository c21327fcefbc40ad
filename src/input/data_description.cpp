/*
 * Turns a data-description file into a sorted species list and the paths of their similarity and
 * network files, then drives the readers over those files. Every loader first reads the
 * description and resets the registry, so load numbers start again from 0 on each call. Similarity
 * files are visited for each species pair j <= l of the sorted list, then network files once per
 * species, so identifiers get their load numbers in that order. The two path helpers read the
 * description again on each call.
 */
#include "input/data_description.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "common/console.h"
#include "common/fail.h"
#include "common/file_pieces.h"
#include "common/text_file.h"
#include "input/network_reader.h"
#include "input/similarity_reader.h"

namespace {

constexpr const char* kGrabbing = "Grabing BlastScore....\n";
constexpr const char* kReadingNetworks = "Reeading Network Edge......\n";
constexpr const char* kBlastTotal = "The number of Blast Score totally: ";
// The number of characters erased after each progress line, so that the next one is written over
// it.
constexpr int kProgressErase = 63;

// Where the data files lie and the suffix they carry; the suffix is empty when the description
// gives "-".
struct Description {
  std::string dir;
  std::string suffix;
};

// Reads the description's tokens, fills and sorts spList.
Description readDescription(const std::string& descFile, VecStr& spList) {
  if (inputFileAt(descFile) == InputFile::notRegular) failInput(descFile, kNotRegularFile);
  std::string text;
  if (!readWholeFile(descFile, text)) failInput(descFile, "cannot open the data-description file");
  TokenScanner tokens{text};
  Description d;
  std::string_view dir, suffix, countToken;
  if (!tokens.next(dir) || !tokens.next(suffix) || !tokens.next(countToken))
    failInput(descFile, "expected a data directory, a file suffix and a species count");
  d.dir = dir;
  d.suffix = suffix;
  // The count must be the whole token: for "12x", stol stops after two characters and `used` is 2,
  // not 3, so it is refused. A token with no digits, or one out of long's range, throws; `used` is
  // then reset to 0, which refuses it as well.
  const std::string countText(countToken);
  std::size_t used = 0;
  long count = -1;
  try {
    count = std::stol(countText, &used);
  } catch (...) {
    used = 0;
  }
  if (used != countText.size() || count < 0)
    failInput(descFile, "species count '" + countText + "' is not a whole number of 0 or more");
  if (d.suffix == "-") d.suffix.clear();
  spList.clear();
  std::string_view name;
  for (long k = 0; k < count; ++k) {
    if (!tokens.next(name))
      failInput(descFile, "the species count is " + countText + " but only " + std::to_string(k) +
                              " species names follow");
    // Names are kept as given, repeats included; the count says how many follow, and any tokens
    // after them are ignored.
    spList.emplace_back(name);
  }
  // Sorting fixes which name comes first in a similarity file's name: species "B" and "A" give the
  // file A-B, never B-A.
  std::sort(spList.begin(), spList.end());
  return d;
}

std::string similarityFile(const Description& d, const std::string& sp1, const std::string& sp2) {
  // With dir "data", suffix "_v" and species "A" and "B", this gives "data/A-B_v.evals".
  return d.dir + "/" + sp1 + "-" + sp2 + d.suffix + ".evals";
}

std::string networkFile(const Description& d, const std::string& sp) {
  return d.dir + "/" + sp + d.suffix + ".tab";
}

// A fresh registry makes the next identifier read load number 0 again.
void clearNodes(NodeRegistry& nodes) { nodes = NodeRegistry{}; }

}  // namespace

void grabSequenceAndInteractionData(const std::string& descFile, VecStr& spList,
                                    NodeRegistry& nodes, PairTable& blastScores, PairTable& intxns,
                                    int threadCount) {
  // The description is read first, so a bad description stops the run before any table is touched.
  const Description d = readDescription(descFile, spList);
  clearNodes(nodes);
  blastScores = PairTable{};
  intxns = PairTable{};
  const int n = static_cast<int>(spList.size());

  const int total = n * (n - 1);
  int counter = 1;
  writeOut(kGrabbing);
  std::fflush(stdout);
  // The table is sized for every file at once: growing it file by file would copy it and touch
  // fresh memory each time.
  std::size_t lines = 0;
  // A counting pass over the same files, in the same j <= l order, as the reading loop below. It
  // counts filled lines, so the reservation covers every record the files hold.
  for (int j = 0; j < n; ++j)
    for (int l = j; l < n; ++l)
      lines += countFilledLines(similarityFile(d, spList[static_cast<std::size_t>(j)],
                                               spList[static_cast<std::size_t>(l)]),
                                threadCount, kSimilarityPieceBytes);
  reserveEntries(blastScores.entries, lines);
  // Each pair of species is read once, a species with itself included (j == l).
  for (int j = 0; j < n; ++j) {
    for (int l = j; l < n; ++l) {
      const std::size_t sj = static_cast<std::size_t>(j), sl = static_cast<std::size_t>(l);
      readBlastScoresFile(similarityFile(d, spList[sj], spList[sl]), spList[sj], spList[sl], nodes,
                          blastScores, threadCount);
      // `total` and `counter` serve only this progress line.
      writeOut("Finished : " + std::to_string(counter) + " | Total : " + std::to_string(total));
      std::fflush(stdout);
      backspace(kProgressErase);
      ++counter;
    }
  }
  // In identifier order, which the dense indices will follow: indexing then keeps the order.
  sortPairsByRank(blastScores, identifierRanks(nodes), threadCount);
  std::cerr << kBlastTotal << blastScores.entries.size() << "\n";

  writeOut(kReadingNetworks);
  for (int k = 0; k < n; ++k)
    readIntxnFile(networkFile(d, spList[static_cast<std::size_t>(k)]),
                  spList[static_cast<std::size_t>(k)], nodes, intxns);
  // Called once every network has been read, with the number of identifiers known by then, which
  // includes those that only a network names.
  finalizePairs(intxns, static_cast<int>(nodes.idList.size()));
}

namespace {

// The shared names-only path: `announce` chooses the overload that writes a line to the error
// stream for each similarity file, and otherwise the quiet reader.
void loadNames(const std::string& descFile, VecStr& spList, NodeRegistry& nodes, bool announce,
               int threadCount) {
  const Description d = readDescription(descFile, spList);
  clearNodes(nodes);
  const int n = static_cast<int>(spList.size());
  for (int j = 0; j < n; ++j)
    for (int l = j; l < n; ++l) {
      const std::size_t sj = static_cast<std::size_t>(j), sl = static_cast<std::size_t>(l);
      const std::string file = similarityFile(d, spList[sj], spList[sl]);
      if (announce)
        readBlastScoresFile(file, spList[sj], spList[sl], nodes, threadCount);
      else
        readSimilarityNames(file, spList[sj], spList[sl], nodes, threadCount);
    }
  // The network interactions are dropped: the files are read only to register their identifiers
  // and to check each identifier's species.
  PairTable scratch;
  for (int k = 0; k < n; ++k)
    readIntxnFile(networkFile(d, spList[static_cast<std::size_t>(k)]),
                  spList[static_cast<std::size_t>(k)], nodes, scratch);
}

}  // namespace

void grabSequenceData(const std::string& descFile, VecStr& spList, NodeRegistry& nodes,
                      int threadCount) {
  loadNames(descFile, spList, nodes, true, threadCount);
}

void grabNodeNames(const std::string& descFile, VecStr& spList, NodeRegistry& nodes,
                   int threadCount) {
  loadNames(descFile, spList, nodes, false, threadCount);
}

void grabNamesAndPairs(const std::string& descFile, VecStr& spList, NodeRegistry& nodes,
                       PairTable& intxns, std::vector<std::pair<int, int>>& similar,
                       std::vector<float>* scores) {
  const Description d = readDescription(descFile, spList);
  clearNodes(nodes);
  intxns = PairTable{};
  similar.clear();
  if (scores) scores->clear();
  const int n = static_cast<int>(spList.size());
  // Cleared before each file, because the reader appends its records after any entries the table
  // already holds.
  PairTable fileScores;  // one file's pairs at a time
  for (int j = 0; j < n; ++j)
    for (int l = j; l < n; ++l) {
      const std::size_t sj = static_cast<std::size_t>(j), sl = static_cast<std::size_t>(l);
      const std::string file = similarityFile(d, spList[sj], spList[sl]);
      if (spList[sj] == spList[sl]) {  // a species named twice is one species
        // A file of a species with itself only registers its identifiers; none of its pairs reach
        // `similar`.
        readSimilarityNames(file, spList[sj], spList[sl], nodes);
        continue;
      }
      fileScores.entries.clear();
      readBlastScoresFile(file, spList[sj], spList[sl], nodes, fileScores);
      for (const PairEntry& e : fileScores.entries) {
        // Ordered by load number, whatever the entry's order: an entry (7, 3) is kept as (3, 7).
        similar.emplace_back(std::min(e.first, e.second), std::max(e.first, e.second));
        if (scores) scores->push_back(static_cast<float>(e.value));
      }
    }
  for (int k = 0; k < n; ++k)
    readIntxnFile(networkFile(d, spList[static_cast<std::size_t>(k)]),
                  spList[static_cast<std::size_t>(k)], nodes, intxns);
  finalizePairs(intxns, static_cast<int>(nodes.idList.size()));
}

// The whole description is read and checked again here, and only its directory and suffix are
// used.
std::string networkFileOf(const std::string& descFile, const std::string& sp) {
  VecStr spList;
  return networkFile(readDescription(descFile, spList), sp);
}

std::string similarityFileOf(const std::string& descFile, const std::string& sp1,
                             const std::string& sp2) {
  VecStr spList;
  return similarityFile(readDescription(descFile, spList), sp1, sp2);
}
