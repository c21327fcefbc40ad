// The Gene Ontology readers on arbitrary bytes: each input is read as an OBO ontology, then as
// a GAF annotation file against a small fixed ontology and node table, gzip-compressed or not
// as its first bytes say.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "eval/eval_nodes.h"
#include "eval/go_annotations.h"
#include "eval/go_ontology.h"
#include "fuzz_support.h"

namespace {

// A two-term ontology and three proteins, made once.
struct World {
  GoOntology ontology;
  EvalNodes nodes;
  VecBool universe;
  World() {
    const std::string file = "go_fuzz_world.obo";
    std::FILE* out = std::fopen(file.c_str(), "w");
    std::fputs(
        "[Term]\nid: GO:0008150\nnamespace: biological_process\n[Term]\nid: GO:0000001\n"
        "namespace: biological_process\nalt_id: GO:0000009\nis_a: GO:0008150\n",
        out);
    std::fclose(out);
    readGoOntology(file, ontology);
    for (const char* id : {"a1", "b1", "P1"}) nodeNumber(nodes, id);
    universe.assign(nodes.ids.size(), true);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& file = inputFile(data, size);
  static const World world;
  try {
    GoOntology ontology;
    readGoOntology(file, ontology);
  } catch (const ReaderStopped&) {
  }
  try {
    GoAnnotations annotations;
    readGoAnnotations(file, world.nodes, world.universe, world.ontology, annotations);
    finishGoAnnotations(annotations);
  } catch (const ReaderStopped&) {
  }
  return 0;
}
