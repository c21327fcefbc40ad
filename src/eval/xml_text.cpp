#include "eval/xml_text.h"

namespace {

// The length of the character XML can hold that starts at text[i], or 0 when the bytes there
// are no such character: valid UTF-8 in its shortest form, no surrogate, nothing above
// U+10FFFF, no control character but tab, line feed and carriage return, no U+FFFE or U+FFFF.
std::size_t characterAt(std::string_view text, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
  std::size_t length = 0;
  unsigned long code = 0, least = 0;
  if ((c & 0xe0) == 0xc0) {
    length = 2, code = c & 0x1f, least = 0x80;
  } else if ((c & 0xf0) == 0xe0) {
    length = 3, code = c & 0x0f, least = 0x800;
  } else if ((c & 0xf8) == 0xf0) {
    length = 4, code = c & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xc0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3f);
  }
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) || code == 0xfffe ||
      code == 0xffff)
    return 0;
  return length;
}

void appendEscaped(char c, std::string& s) {
  switch (c) {
    case '&':
      s += "&amp;";
      break;
    case '<':
      s += "&lt;";
      break;
    case '>':
      s += "&gt;";
      break;
    case '"':
      s += "&quot;";
      break;
    case '\'':
      s += "&apos;";
      break;
    default:
      s += c;
  }
}

}  // namespace

std::string xmlEscaped(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (const char c : text) appendEscaped(c, s);
  return s;
}

bool isXmlText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = characterAt(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string xmlDescriptive(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = characterAt(text, i);
    if (length == 0) {
      s += "\xef\xbf\xbd";  // U+FFFD, the replacement character
      ++i;
      continue;
    }
    for (std::size_t k = 0; k < length; ++k) appendEscaped(text[i + k], s);
    i += length;
  }
  return s;
}
