/*
 * Reads a file into a string, splits text into whitespace-separated tokens, and parses a token as
 * a real number.
 */
#include "input/text_file.h"

#include <cstdio>
#include <cstdlib>

namespace {
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

bool readWholeFile(const std::string& file, std::string& text) {
  text.clear();
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  char buf[1 << 16];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  // fread returning 0 also ends the loop on a read error; ferror separates that from end of file,
  // so a failed read returns false.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool TokenScanner::next(std::string_view& token) {
  while (pos < text.size() && isSpace(text[pos])) ++pos;
  if (pos >= text.size()) return false;
  const std::size_t start = pos;
  while (pos < text.size() && !isSpace(text[pos])) ++pos;
  token = text.substr(start, pos - start);
  return true;
}

bool parseReal(std::string_view token, double& value) {
  // The 255-byte cap leaves room for the terminator strtod needs; "1.5x" fails because end stops
  // short.
  if (token.empty() || token.size() > 255) return false;
  char buf[256];
  token.copy(buf, token.size());
  buf[token.size()] = '\0';
  char* end = nullptr;
  value = std::strtod(buf, &end);
  return end == buf + token.size();
}
