// Small helpers for unit tests: scratch files with given content, whole-file reads.
#pragma once

#include <string>

// A fresh directory under the test temp directory, unique per call.
std::string scratchDir();

// Writes `content` to `dir`/`name` and returns the path.
std::string writeFile(const std::string& dir, const std::string& name, const std::string& content);

// The whole content of `path` ("" when it cannot be read).
std::string readFile(const std::string& path);
