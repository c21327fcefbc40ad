// What the inputs tell about the proteins beyond their identifiers: a readable name (the GAF's
// symbol, a proteome's GN=, or a names file), the NCBI taxon of every species (--ncbi-taxon,
// the GAF's column 13 or a proteome's OX=) and the source of its identifiers, for OrthoXML's
// database element.
#pragma once

#include <string>

#include "common/types.h"
#include "eval/eval_nodes.h"
#include "eval/eval_options.h"
#include "eval/go_annotations.h"

struct MemberNames {
  VecStr name;  // per node: its readable name, "" when none is known (may be shorter)
  // Per species of the data:
  VecStr taxon;            // NCBI taxon id, "" when unknown
  VecStr database;         // the source of its identifiers
  VecStr databaseVersion;  // that source's date or version
  int fromNamesFile = 0;   // nodes named by each source
  int fromProteomes = 0;
  int fromAnnotations = 0;
};

// The name of `node`, "" when none is known.
const std::string& memberName(const MemberNames& names, int node);

// Gathers the names and taxa of the options' inputs (--names, --proteome, --ncbi-taxon) and of
// `annotations` (empty without GO): a names file wins over a proteome's GN=, which wins over a
// GAF's symbol; --ncbi-taxon wins over the taxon most of a species' proteins carry. Only
// proteins of the data are named. Stops naming the file and the line when a file cannot be
// read or a names line is not two words, and naming the option for a species the data does not
// hold.
void gatherMemberNames(const EvalOptions& options, const EvalNodes& nodes,
                       const GoAnnotations& annotations, MemberNames& names);

// The FASTA header forms of one protein ("sp|P12345|TP53_HUMAN ... OX=9606 GN=TP53"): the first
// word, and for "db|accession|entry" headers the accession and the entry name; the GN= and OX=
// values ("" when absent).
struct ProteomeHeader {
  VecStr forms;
  std::string gene;
  std::string taxon;
};
ProteomeHeader parseProteomeHeader(std::string_view header);
