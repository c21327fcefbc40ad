// Reader of one species' interaction network file (X.tab).
#pragma once

#include <string>

#include "common/pair_table.h"
#include "input/node_registry.h"

// Reads `file`, registers every identifier for `species` and adds every interaction to
// `intxns` under (load number of the smaller identifier, of the larger), weight 1.0 or the
// CONF_VAL confidence. Returns the number of records. Stops the run, naming the file, when it
// cannot be opened, its header is short or wrong, a confidence is not a number in [0, 1], it
// ends inside a record, or an identifier belongs to another species.
int readIntxnFile(const std::string& file, const std::string& species, NodeRegistry& nodes,
                  PairTable& intxns);
