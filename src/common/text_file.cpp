#include "common/text_file.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>

InputFile inputFileAt(const std::string& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return InputFile::missing;
  return S_ISREG(info.st_mode) ? InputFile::regular : InputFile::notRegular;
}

bool readWholeFile(const std::string& file, std::string& text) {
  text.clear();
  if (inputFileAt(file) != InputFile::regular) return false;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  // One read into a buffer of the file's size; the loop covers files that grow or report no size.
  struct stat info;
  if (fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    text.resize(static_cast<std::size_t>(info.st_size));
  std::size_t used = 0;
  while (true) {
    if (used == text.size()) text.resize(text.empty() ? 1 << 16 : text.size() * 2);
    const std::size_t got = std::fread(&text[used], 1, text.size() - used, f);
    used += got;
    if (got == 0) break;
  }
  text.resize(used);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool TokenScanner::next(std::string_view& token) {
  while (pos < text.size() && isSeparator(text[pos])) ++pos;
  if (pos >= text.size()) return false;
  const std::size_t start = pos;
  while (pos < text.size() && !isSeparator(text[pos])) ++pos;
  token = text.substr(start, pos - start);
  return true;
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isSeparator(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSeparator(text.back())) text.remove_suffix(1);
  return text;
}

bool parseReal(std::string_view token, double& value) {
  if (token.empty() || token.size() > 255) return false;
  // from_chars reads the common forms fast; what it refuses (a leading '+', hexadecimal, a value
  // out of range) goes to strtod, whose reading of every token stays the rule. Both round
  // correctly, so a token they both read gets the same value.
  const char* const last = token.data() + token.size();
  const auto fast = std::from_chars(token.data(), last, value);
  if (fast.ec == std::errc() && fast.ptr == last) return true;
  char buf[256];
  token.copy(buf, token.size());
  buf[token.size()] = '\0';
  char* end = nullptr;
  value = std::strtod(buf, &end);
  return end == buf + token.size();
}

bool parseInteger(std::string_view token, int& value) {
  if (token.size() > 1 && token[0] == '+' && token[1] != '-') token.remove_prefix(1);
  const auto res = std::from_chars(token.data(), token.data() + token.size(), value);
  return !token.empty() && res.ec == std::errc() && res.ptr == token.data() + token.size();
}
