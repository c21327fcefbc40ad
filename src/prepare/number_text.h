// How the prepared files write numbers.
#pragma once

#include <cstddef>
#include <string>

// Appends the shortest decimal text that reads back as exactly `value` (std::to_chars without
// a precision: "0.4", "186.866185", "1e-05"), so tandrel reads the very numbers the inputs held.
void appendShortest(std::string& out, double value);

// "12,345": a count with a comma between each group of three digits, for console lines.
std::string withThousands(std::size_t n);
