// Reader of one species' proteome: a protein FASTA file as databases distribute it, plain or
// gzip-compressed. It keeps what identifier mapping and the sequence search need: the names
// each protein answers to, a digest of the identifiers and sequences (which tells a kept
// search whether it still fits), and, when asked, the sequences themselves.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "prepare/prepare_options.h"

// One sequence's names, from its header line ">FIRST_WORD description".
struct ProteomeProtein {
  std::string firstWord;
  // UniProt headers (first word "db|ACCESSION|ENTRY_NAME", "GN=GENE" in the description):
  // each "" when the header does not give it.
  std::string accession;
  std::string entryName;
  std::string geneName;
  bool reviewed = false;  // "sp|": a reviewed (Swiss-Prot) entry
  std::size_t line = 0;   // the header's line
};

struct Proteome {
  std::string species;
  std::string file;
  std::vector<ProteomeProtein> proteins;  // file order, sequences left out not counted
  std::size_t emptySequences = 0;         // headers without a sequence, left out
  std::size_t firstEmptyLine = 0;         // the line of the first of them
  std::string firstEmptyId;
  std::size_t residues = 0;
  std::string digest;  // 32 hex digits over every kept identifier and sequence, in file order
  // With keepSequences: the residues of protein k are sequences[sequenceStart[k],
  // sequenceStart[k + 1]).
  std::string sequences;
  std::vector<std::size_t> sequenceStart;
};

// Largest header line read; sequence lines may be of any length.
constexpr std::size_t kMaxHeaderBytes = std::size_t{1} << 20;

// Reads `source.file` (a file or a pipe, gzip-compressed or not) into `proteome`. Blank lines
// are skipped; white space inside sequence lines is ignored. Stops the run, naming the file
// and the line, on an unreadable file, a first line that is no header ('>'), a header without
// an identifier or longer than kMaxHeaderBytes, an identifier given twice, a character that is
// no letter or '*' in a sequence, damaged compressed data, a file without a sequence and a
// file whose letters are mostly A, C, G, T, U and N (nucleotides). A header without a sequence
// is left out and counted.
void readProteomeFile(const ProteomeSource& source, bool keepSequences, Proteome& proteome);

// The warning about the sequences left out for being empty, or "" when there are none.
std::string emptySequencesWarning(const Proteome& proteome);
