// The identifiers of the match-score file's tests.
#pragma once

#include <string>

#include "common/types.h"

// Four nodes of two species.
inline const VecStr kIds = {"a1", "a2", "b1", "b2"};

// 40 nodes "a00" .. "b19": a list sorted the way the program sorts its identifiers.
struct Nodes {
  VecStr ids;
  Nodes() {
    for (const char* species : {"a", "b"})
      for (int i = 0; i < 20; ++i)
        ids.push_back(species + std::string(i < 10 ? "0" : "") + std::to_string(i));
  }
};
