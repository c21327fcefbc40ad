// How the prepared files write numbers and how long a similarity line may be.
#pragma once

#include <cstddef>
#include <string>

// tandrel's similarity reader stops at a line longer than this (line break not counted).
constexpr std::size_t kMaxSimilarityLine = 198;

// Appends the shortest decimal text that reads back as exactly `value` (std::to_chars without
// a precision: "0.4", "186.866185", "1e-05"), so tandrel reads the very numbers the inputs held.
void appendShortest(std::string& out, double value);
