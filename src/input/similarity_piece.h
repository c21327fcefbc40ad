// One piece of a similarity file parsed on its own thread: its lines split, scored and
// resolved against the registry as it stood when the round of pieces began, the identifiers it
// met first kept in the order met, and its first stop; then, in file order, those identifiers
// registered (similarity_reader.cpp reads the file in rounds of such pieces).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/file_pieces.h"
#include "common/id_table.h"
#include "common/pair_table.h"
#include "common/types.h"
#include "input/node_registry.h"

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

// Bit c (1: the first column, 2: the second) set when an identifier of `species` may stand in
// column c.
unsigned char fitsOf(const std::string& species, const Columns& c);

// Parses the piece `at` into `piece` and its entries into `to` (when to.out is set). `fresh` is
// an empty table the piece may use; it is left empty.
void parsePiece(const FilePiece& at, const Columns& c, PieceOutput to, IdTable& fresh,
                ParsedPiece& piece);

// Registers the new identifiers of a piece in the order the piece met them, and gives the
// load number of each. Stops the run at the piece's first stop in file order, which may be an
// identifier that an earlier piece registered for the other species: the piece met every one of
// its new identifiers before its own stop. `firstLine` is the number of lines of the file
// before the piece.
VecInt registerFresh(const std::string& file, const Columns& c, std::size_t firstLine,
                     NodeRegistry& nodes, std::vector<unsigned char>& fits, ParsedPiece& piece);
