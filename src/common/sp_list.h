// Species positions in spList. spList is sorted, so a name listed twice stands at consecutive
// positions; a species is known by the first position of its name (idx2sp holds that one).
#pragma once

#include <algorithm>
#include <string>

#include "common/types.h"

// The first position of spList holding the name that stands at `pos`.
inline int firstPositionOf(const VecStr& spList, std::size_t pos) {
  while (pos > 0 && spList[pos - 1] == spList[pos]) --pos;
  return static_cast<int>(pos);
}

// The first position of spList holding `name`, or spList.size() when it is not there.
inline int positionOfName(const VecStr& spList, const std::string& name) {
  const auto at = std::lower_bound(spList.begin(), spList.end(), name);
  return static_cast<int>((at != spList.end() && *at == name ? at : spList.end()) - spList.begin());
}
