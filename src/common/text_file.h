// Whole-file reading and token scanning shared by every reader of a text file.
#pragma once

#include <string>
#include <string_view>

// What stands at an input path.
enum class InputFile {
  regular,     // a regular file (readable or not: reading tells)
  missing,     // nothing
  notRegular,  // a directory, a device, a pipe...
};
InputFile inputFileAt(const std::string& file);

// The condition a reader reports for a path that is not a regular file it can read.
constexpr const char* kNotRegularFile = "not a regular file (a directory?)";
constexpr const char* kUnreadableFile = "cannot be read";

// Reads the whole file into `text`; false when it cannot be opened or read, or is not a
// regular file (the size a directory reports is no length to read).
bool readWholeFile(const std::string& file, std::string& text);

// Whether `c` separates tokens: C "isspace" in the C locale (blank, \t, \n, \v, \f, \r). Written
// without branches, so loops over bytes that use it can be vectorised.
inline bool isSeparator(char c) {
  return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

// Scans whitespace-separated tokens (isSeparator) of a text.
struct TokenScanner {
  std::string_view text;
  std::size_t pos = 0;

  // The next token, or false at the end of the text.
  bool next(std::string_view& token);
  bool atEnd() const { return pos >= text.size(); }
};

// The text without the separators (isSeparator) before and after it.
std::string_view trimBlanks(std::string_view text);

// Parses a whole token as a decimal integer with an optional sign; false when the token is
// not entirely such a number or does not fit an int.
bool parseInteger(std::string_view token, int& value);

// Parses a whole token as a real number (decimal or exponent form, optional sign); false
// when the token is not entirely a number.
bool parseReal(std::string_view token, double& value);
