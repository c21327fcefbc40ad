// A tiny annotated world for the tandrel-eval unit tests: three species and known groups.
//
// Species A (a1 a2 a3), B (b1 b2 b4, and b3 unannotated), C (c1 c2 c3). b2 and c3 hold two
// groups each, both G2 and G3, so the pair (b2, c3) shares two groups. In the data, the pairs
// of different species sharing a group are a1-b1 a1-c1 b1-c1 a2-b2 a2-c3 b2-c2 b2-c3 a3-b4: 8.
// x1 and x2 are annotated but in no network.
#pragma once

#include <sys/stat.h>

#include <string>

#include "test_support.h"

inline const char* const kAbcTruth =
    "a1 G1\nb1 G1\nc1 G1\na2 G2\nb2 G2\nb2 G3\nc2 G3\nc3 G2\nc3 G3\na3 G4\nb4 G4\n"
    "x1 G1\nx2 G1\n";

// Writes the networks and the description of the three species; returns the description.
inline std::string writeAbcData() {
  const std::string dir = scratchDir();
  mkdir((dir + "/nets").c_str(), 0755);
  writeFile(dir + "/nets", "A.tab", "INTERACTOR_A INTERACTOR_B\na1 a2\na3 a1\n");
  writeFile(dir + "/nets", "B.tab", "INTERACTOR_A INTERACTOR_B\nb1 b2\nb3 b4\n");
  writeFile(dir + "/nets", "C.tab", "INTERACTOR_A INTERACTOR_B\nc1 c2\nc3 c1\n");
  return writeFile(dir, "data.in", dir + "/nets - 3 A B C");
}
