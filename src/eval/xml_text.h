// Text written into the XML documents of tandrel-eval (OrthoXML, GraphML, SVG).
#pragma once

#include <string>
#include <string_view>

// `text` with the five characters XML gives a meaning (& < > " ') written as references, so
// it can stand in element content and in attribute values alike.
std::string xmlEscaped(std::string_view text);

// Whether `text` can be written into an XML document at all: valid UTF-8 holding no character
// that XML 1.0 excludes (control characters other than tab, line feed and carriage return,
// U+FFFE, U+FFFF). No reference can stand for such a character.
bool isXmlText(std::string_view text);

// `text` escaped as xmlEscaped does, with every byte that is no part of a character XML can
// hold written as U+FFFD: for descriptive text such as a file name, which a document may show
// altered but must not be broken by.
std::string xmlDescriptive(std::string_view text);
