// A read-only element tree of one XML file, built in one SAX pass over
// libxml2.
//
// The reader needs the whole document before its first builder call (a
// malformed file builds nothing) and walks the lists in its own order, so
// it needs a tree; but libxml2's document tree costs an allocation of more
// than a hundred bytes per node and its text nodes besides. This tree keeps
// what the reader looks at (element local names, the first attribute read
// as an id, and text) in one array in document order, with all text in one
// buffer.
//
// It reads exactly as the document tree read with XML_PARSE_NOBLANKS: the
// same text is kept and dropped (blank runs between elements), comments and
// processing instructions give no text, CDATA sections give their text, and
// references are replaced. Like the document-tree reader it never touches
// the network, never loads a DTD, keeps libxml2's nesting limit, and
// refuses a document type declaration as soon as it is seen, before any
// entity could be declared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "largemem/LargeAllocator.h"

struct _xmlDict;
struct _xmlDoc;
struct _xmlParserCtxt;

namespace markweave {

struct CXmlNode {
  // Local name of an element; null for a text node.
  const char* name;
  // Text node: its text. Element: the text before its first child element
  // ("" when none). Always NUL-terminated, and never holds a NUL itself
  // (XML has no such character).
  const char* text;
  // Distance to the next sibling in the array; 0 for the last child.
  std::uint32_t next;
  // The first attribute as an unsigned decimal id (0 when there is none).
  std::uint32_t id : 31;
  // Children follow their parent directly in the array.
  std::uint32_t hasChildren : 1;

  bool IsElement() const { return name != nullptr; }
  std::size_t TextLength() const { return std::strlen(text); }
  const CXmlNode* FirstChild() const { return hasChildren ? this + 1 : nullptr; }
  const CXmlNode* Next() const { return next ? this + next : nullptr; }
};
// A large document holds millions of nodes, all written once: the smaller
// the record, the fewer pages to fault in.
static_assert(sizeof(CXmlNode) == 24);

class CXmlTree {
 public:
  CXmlTree() = default;
  ~CXmlTree();
  CXmlTree(const CXmlTree&) = delete;
  CXmlTree& operator=(const CXmlTree&) = delete;

  // Parses the file. On failure the text says why, in the reader's words
  // ("Malformed XML in ...", "A document type declaration is not allowed
  // in ..."), and the tree is empty.
  bool Parse(const std::string& path, std::string& error);
  // Parses the bytes of the file at `path` as the source delivers them (see
  // CXmlParser::ByteSource), with `sizeHint` as its expected length. Only a
  // document that starts "<?xml" is read this way: anything else (a text
  // in another form, or one libxml2 would unpack when read from a file)
  // fails at once, for the caller to parse the file itself.
  using ByteSource = std::function<int(char* buffer, int size)>;
  bool Parse(const std::string& path, std::uint64_t sizeHint, const ByteSource& source,
             std::string& error);

  // The root element, or null before a successful parse.
  const CXmlNode* Root() const;
  std::size_t NodeCount() const { return m_nodes.size(); }

 private:
  friend struct CTreeBuilder;
  void Clear();
  // Both parses: `read` runs libxml2 over the parser context.
  bool Parse(const std::string& path, std::uint64_t sizeHint,
             const std::function<_xmlDoc*(_xmlParserCtxt*, int options)>& read, std::string& error);

  // Both are filled once, front to back, and may be a hundred megabytes:
  // they are mapped in huge pages.
  std::vector<CXmlNode, largemem::LargeAllocator<CXmlNode>> m_nodes;  // [0] stands for the document
  std::basic_string<char, std::char_traits<char>, largemem::LargeAllocator<char>> m_text;
  _xmlDict* m_dict = nullptr;  // libxml2 dictionary: owns the element names
};

// The first attribute value as the reader's id: leading blanks skipped,
// then decimal digits, capped at 0x7FFFFFFF; 0 when it starts otherwise.
std::int32_t IdFromText(const char* begin, const char* end);

}  // namespace markweave
