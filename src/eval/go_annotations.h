// Reader of Gene Ontology annotation files (GAF 2.1 and 2.2, as downloaded: "!" header lines,
// 17 tab-separated columns; gzip-compressed or not). It keeps, for every protein of the
// evaluation's universe, the terms annotated to it that count, the symbol of column 3 (a
// readable name) and the taxon of column 13.
#pragma once

#include <string>
#include <vector>

#include "common/types.h"
#include "eval/eval_nodes.h"
#include "eval/go_ontology.h"

// The column whose identifiers meet the cluster file's proteins.
enum class GoIdColumn { objectId, symbol, synonym };

// Which evidence codes count: those of `codes` (include), or every code but them (exclude).
struct GoEvidence {
  bool include = false;
  VecStr codes = {"IEA", "IPI"};
};

struct GoAnnotations {
  VecStr files;
  GoIdColumn idColumn = GoIdColumn::objectId;
  GoEvidence evidence;
  // Per node number (may be shorter than the node table): the terms of its used lines,
  // increasing, each once; and of its first used line the symbol (column 3), the taxon
  // (column 13; "" when it holds none), the database (column 1) and the file (a position in
  // `files`, -1 for a node no line was used for).
  VecVecInt direct;
  VecStr symbol;
  VecStr taxon;
  VecStr database;
  VecInt fileOf;
  VecStr fileDates;  // per file: its "!date-generated:" header ("" without one)
  VecBool named;     // per node: some line names it, whatever its evidence (may be shorter)
  // Lines of the files: annotations in all, and those left out by each rule.
  long long lines = 0;
  long long used = 0;
  long long negated = 0;        // a NOT qualifier
  long long otherEvidence = 0;  // an evidence code that does not count
  long long unmatched = 0;      // no identifier of the universe
  long long obsoleteTerm = 0;
  long long unknownTerm = 0;
  long long alternativeId = 0;  // used, through an alternative id
  VecStr unknownTermExamples;   // the first few ids absent from the ontology
  VecStr unmatchedExamples;     // the first few identifiers that met no protein
};

// Parses the value of --go-evidence: "all", "experimental", or a comma list of codes; false
// when the text is none of these.
bool parseGoEvidence(const std::string& text, GoEvidence& evidence);

// Parses the value of --go-id-column: "id" (column 2), "symbol" (column 3), "synonym" (any
// "|"-separated entry of column 11); false otherwise.
bool parseGoIdColumn(const std::string& text, GoIdColumn& column);

// The description of a choice, for the reports: "every code but IEA and IPI", "column 2 (DB
// Object ID)".
std::string describeGoEvidence(const GoEvidence& evidence);
std::string describeGoIdColumn(GoIdColumn column);

// Reads `file` into `annotations` (call it once per file, on the same record). A line counts
// for every protein of `universe` (a flag per node number) that its identifier column names.
// Stops naming the file and the line when it cannot be read or a line has fewer than 15
// columns.
void readGoAnnotations(const std::string& file, const EvalNodes& nodes, const VecBool& universe,
                       const GoOntology& ontology, GoAnnotations& annotations);

// Sorts every protein's terms and drops repeats; call once all files are read.
void finishGoAnnotations(GoAnnotations& annotations);
