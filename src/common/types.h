// Container type names shared by every stage. Names read source-to-target.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using VecStr = std::vector<std::string>;
using VecInt = std::vector<int>;
using VecVecInt = std::vector<VecInt>;
using VecBool = std::vector<bool>;
using Str2Str = std::map<std::string, std::string>;
using Str2Int = std::map<std::string, int>;
using StrPair2Dbl = std::map<std::pair<std::string, std::string>, double>;
using Hash_Int2Dbl = std::unordered_map<int, double>;

// Identifier to dense index (or to load number while loading). Hashed: it is looked up once
// or twice per input line, and its iteration order is never used.
using StrHash2Int = std::unordered_map<std::string, int>;
