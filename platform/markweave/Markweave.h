// Markweave: reads and writes the XML configuration ("ConfigurationFile")
// over libxml2, through the model's builder and getter interfaces.
//
// Reading never touches the network, never loads or expands entities (a
// document with a DTD is refused) and keeps libxml2's nesting limit and its
// limit of 10 MB on one text, so a crafted file ends with an error rather
// than exhausting memory. The whole document is parsed (in one SAX pass,
// into a compact tree) before the first builder call: a malformed file
// builds nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/datamanager/XmlParser.h"

class CXmlParserFactory {
 public:
  // The parser of one XML version, or null when the version is unknown:
  // 4.0 and 4.1 read and write, 3.0 and 3.1 (previous generation and the
  // legacy translator's output) read only.
  std::unique_ptr<CXmlParser> CreateXmlParser(int major, int minor);
};

namespace markweave {
// Escaped text of the configuration: bytes below 0x20, from 0x7F up, and the
// backslash are written as "\xHH"; everything else stands for itself.
std::string EscapeText(std::string_view bytes);
// Reverse of EscapeText: a backslash, one skipped character and two hex
// digits give one byte; an escape cut short uses the digits that are there.
std::string UnescapeText(std::string_view text);
// Texts of the model are code-page bytes (codepage/CodePage.h); the XML file
// is UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);
// Characters the code page cannot hold, and broken UTF-8, become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
}  // namespace markweave
