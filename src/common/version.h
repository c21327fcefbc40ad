// The version the three programs print: the project's version and, for a build from a git work
// tree, what `git describe` said of the tree when it was built.
#pragma once

#include <string>

// "0.1.0 (git 7f893f6)", or "0.1.0" for a build without git.
const char* versionText();

// What --version prints: "<program> <versionText()>" and a newline.
std::string versionLine(const std::string& program);
