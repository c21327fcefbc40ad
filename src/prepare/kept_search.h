// Kept searches: each species pair's search output, kept compressed in OUTDIR/search/X-Y.tsv.gz
// with the record X-Y.record of what made it (both proteomes' digests, the program's version,
// the settings) and of the kept file's own size and digest. A later run reuses a pair whose
// record matches its inputs and whose kept file is whole; a record or file that is damaged or
// half-written is found out and the pair searched again.
#pragma once

#include <cstddef>
#include <string>

#include "prepare/proteome_file.h"

// What makes a pair's search, as a record writes it.
struct SearchRecipe {
  const Proteome* query;
  const Proteome* target;
  std::string program;   // the tool's name
  std::string version;   // its version line
  std::string settings;  // searchSettingsText
};

// The record's lines that the inputs decide (every line but the last, which describes the kept
// file).
std::string recipeText(const SearchRecipe& recipe);

enum class KeptSearch {
  Missing,  // no record: never kept
  Other,    // made from other inputs or settings
  Damaged,  // the record or the kept file is damaged or incomplete
  Usable,
};

// What the kept search `keptFile` with its record `recordFile` is worth for `recipe` (its
// recipeText).
KeptSearch checkKeptSearch(const std::string& keptFile, const std::string& recordFile,
                           const std::string& recipe);

// Keeps the tool output `toolOutput`, whose lines name proteins by their numbers in the FASTA
// files the tool searched (query first, then target), as `keptFile` with their first words
// instead, then writes `recordFile`; each file appears whole or not at all. Returns the number
// of hit lines, or fills `problem` (the file and what is wrong) and returns 0.
std::size_t keepSearch(const std::string& toolOutput, const Proteome& query, const Proteome& target,
                       const std::string& keptFile, const std::string& recordFile,
                       const std::string& recipe, std::string& problem);
