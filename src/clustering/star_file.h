// Star files: the sorted stars of one center species together with the ranks of every node,
// cached so that a later run can load them instead of building the stars again.
//
// Format: a rank line (every node's rank in dense-index order, each followed by one space),
// then per star a header line "center weight" (weight with 6 significant digits) and one line
// per branch holding the branch's identifiers, each followed by one space; every branch line
// therefore holds exactly 10 spaces.
#pragma once

#include <string>
#include <vector>

#include "clustering/star.h"
#include "common/types.h"

// The star file of a center species: "stars_" + species + ".txt", in the working directory.
std::string star_file_name(const std::string& species);

// Writes `stars` (in the given order) with `nOther` branches each and `ranks` to `file`, which
// takes its name only once complete (see output_file.h). Stops the run with "Error opening
// file: <file>" when the file cannot be created, and with a message naming the file when it
// cannot be written completely (an earlier file of that name then stays as it was).
void export_stars_and_ranks(const std::vector<Star>& stars, int nOther, const VecInt& ranks,
                            const std::string& file);

// Appends the stars of `file` to `stars` in file order and overwrites every entry of `ranks`
// (already sized to the number of nodes) with the stored ranks. Writes "Loading ranks" and
// one "Loading the <n>th star." line per star to standard error. Stops the run when the file
// is missing or empty, when its rank line holds fewer ranks than `ranks` has entries, when a
// header line lacks a center or a weight, when a branch line holds more than 10 identifiers,
// or when the file ends inside a star. Lines of any length are read whole. Identifiers are
// kept as read; check_star_identifiers vets them against the current data.
void import_stars_and_ranks(std::vector<Star>& stars, int nOther, VecInt& ranks,
                            const std::string& file);

// Stops the run, naming `file` and the identifier, when a center or leaf of `stars` is not in
// `id2idx`, so that no loaded identifier without a dense index reaches the used flags, the
// ranks or any other per-node array.
void check_star_identifiers(const std::vector<Star>& stars, const StrHash2Int& id2idx,
                            const std::string& file);
