// The driver's identifier index: sorted identifiers, dense indices and per-node species.
#pragma once

#include "common/pair_table.h"
#include "common/types.h"
#include "input/node_registry.h"

// Fills `idList` with the loaded identifiers in ascending byte-wise order, `id2idx` with each
// identifier's position there (its dense index), `idx2sp` with each dense index's species as
// a position in `spList` (the first position holding that name) and `loadToDense` with the
// dense index of every load number.
void indexNodes(const NodeRegistry& nodes, const VecStr& spList, VecStr& idList,
                StrHash2Int& id2idx, VecInt& idx2sp, VecInt& loadToDense);

// Rewrites a table keyed by load numbers (smaller identifier first) to dense indices and puts
// it back into key order. Dense indices follow identifier order, so the orientation holds.
void remapPairs(PairTable& table, const VecInt& loadToDense);

// The driver's indexing step: indexNodes, then both loaded tables remapped to dense indices.
void indexLoadedData(const NodeRegistry& nodes, const VecStr& spList, PairTable& blastScores,
                     PairTable& intxns, VecStr& idList, StrHash2Int& id2idx, VecInt& idx2sp);
