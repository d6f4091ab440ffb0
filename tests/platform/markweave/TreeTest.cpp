// The compact tree holds what libxml2's own document tree holds when read
// with XML_PARSE_NOBLANKS: the same elements in the same order, the same
// ids and the same text under every element. libxml2's document tree is the
// oracle, over hand-picked documents, every corpus file and many generated
// ones mixing blanks, text, comments, CDATA, processing instructions,
// references and xml:space.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "markweave/MarkweaveTree.h"

namespace fs = std::filesystem;
using markweave::CXmlNode;
using markweave::CXmlTree;

namespace {

fs::path Scratch() {
  const char* home = std::getenv("KP_TEST_HOME");
  fs::path p = fs::path(home ? home : fs::temp_directory_path().string()) / "markweave_tree";
  fs::create_directories(p);
  return p;
}

fs::path WriteDoc(const std::string& name, const std::string& text) {
  fs::path p = Scratch() / name;
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

// ---- the oracle: libxml2's document tree
void DomText(xmlNode* n, std::string& out) {
  for (xmlNode* c = n->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      if (c->content) out += reinterpret_cast<const char*>(c->content);
    } else if (c->type == XML_ELEMENT_NODE) {
      DomText(c, out);
    }
  }
}
int DomId(xmlNode* n) {
  if (!n->properties || !n->properties->children || !n->properties->children->content) return 0;
  const char* t = reinterpret_cast<const char*>(n->properties->children->content);
  return markweave::IdFromText(t, t + std::strlen(t));
}
void TreeText(const CXmlNode* n, std::string& out) {
  out.append(n->text, n->TextLength());
  for (const CXmlNode* c = n->FirstChild(); c; c = c->Next()) {
    if (c->IsElement())
      TreeText(c, out);
    else
      out.append(c->text, c->TextLength());
  }
}

// Compares one element and everything below it; the first difference is
// reported with the path that leads to it.
void Compare(xmlNode* dom, const CXmlNode* tree, const std::string& path) {
  const std::string here = path + "/" + reinterpret_cast<const char*>(dom->name);
  ASSERT_STREQ(tree->name, reinterpret_cast<const char*>(dom->name)) << here;
  EXPECT_EQ(static_cast<int>(tree->id), DomId(dom)) << here;
  std::string a, b;
  DomText(dom, a);
  TreeText(tree, b);
  ASSERT_EQ(b, a) << here;
  EXPECT_EQ(b.size(), std::strlen(b.c_str())) << here;
  std::vector<xmlNode*> domKids;
  for (xmlNode* c = dom->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) domKids.push_back(c);
  std::vector<const CXmlNode*> treeKids;
  for (const CXmlNode* c = tree->FirstChild(); c; c = c->Next())
    if (c->IsElement()) treeKids.push_back(c);
  ASSERT_EQ(treeKids.size(), domKids.size()) << here;
  for (std::size_t i = 0; i < domKids.size(); ++i)
    ASSERT_NO_FATAL_FAILURE(Compare(domKids[i], treeKids[i], here));
}

constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT |
                         XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bytes as an unpack hands them over: pieces of changing size, then 0.
CXmlTree::ByteSource PiecesOf(const std::string& bytes) {
  auto at = std::make_shared<std::size_t>(0);
  auto piece = std::make_shared<std::size_t>(1);
  return [&bytes, at, piece](char* buffer, int size) {
    const std::size_t n = std::min({static_cast<std::size_t>(size), *piece, bytes.size() - *at});
    std::memcpy(buffer, bytes.data() + *at, n);
    *at += n;
    *piece = *piece * 7 % 8191 + 1;
    return static_cast<int>(n);
  };
}

// Parses the file both ways; both succeed with equal trees, or both refuse.
// A document that starts "<?xml" is also parsed from its bytes through a
// source, with the same outcome; any other is refused that way.
void CheckSame(const fs::path& file) {
  SCOPED_TRACE(file.filename().string());
  xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, kOptions);
  const bool domOk = doc && !doc->intSubset && !doc->extSubset;
  CXmlTree tree;
  std::string error;
  const bool treeOk = tree.Parse(file.string(), error);
  EXPECT_EQ(treeOk, domOk) << error;
  if (treeOk && domOk) {
    EXPECT_TRUE(error.empty());
    Compare(xmlDocGetRootElement(doc), tree.Root(), "");
  } else if (!treeOk) {
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(tree.Root(), nullptr);
  }
  const std::string bytes = ReadBytes(file);
  CXmlTree streamed;
  std::string streamError;
  const bool streamOk = streamed.Parse(file.string(), bytes.size(), PiecesOf(bytes), streamError);
  if (bytes.rfind("<?xml", 0) == 0) {
    EXPECT_EQ(streamOk, treeOk) << streamError;
    if (streamOk && domOk) Compare(xmlDocGetRootElement(doc), streamed.Root(), "");
  } else {
    EXPECT_FALSE(streamOk);
  }
  if (!streamOk) {
    EXPECT_EQ(streamed.Root(), nullptr);
  }
  if (doc) xmlFreeDoc(doc);
}

// The document as it stands, and with an XML declaration in front when it
// has none, so that the parse from a source sees it too.
void CheckSameWithDeclaration(const std::string& name, const std::string& text) {
  CheckSame(WriteDoc(name, text));
  if (text.rfind("<?xml", 0) != 0)
    CheckSame(WriteDoc("decl_" + name, "<?xml version=\"1.0\"?>" + text));
}

TEST(MarkweaveTree, HandPickedDocumentsMatchTheDocumentTree) {
  const std::vector<std::string> docs = {
      "<r/>",
      "<r>text</r>",
      "<r>  </r>",
      "<r>\n  <a>1</a>\n  <b id='2'>two</b>\n</r>",
      "<r>x<a/> <b/> y</r>",
      "<r> <a/>x</r>",
      "<r><!-- c -->   </r>",
      "<r>   <!-- c --></r>",
      "<r><![CDATA[ c ]]>  <a/>  </r>",
      "<r>  <![CDATA[c]]></r>",
      "<r>&amp; &#32; &#x41; <a/> &lt;</r>",
      "<r>&#32;<a/></r>",
      "<r><?pi x?>  <a/></r>",
      "<r xml:space='preserve'>\n  <a>\n    <b/>\n  </a>\n</r>",
      "<r xml:space='preserve'><a xml:space='default'>  <b/>  </a></r>",
      "<r>\r\n  <a/>\r\n</r>",
      "<r>  \r\n</r>",
      "<r>\t<a/>\t</r>",
      "<r>caf\xC3\xA9   <a/>   \xE2\x82\xAC</r>",
      "<r>" + std::string(700, ' ') + "<a/>" + std::string(700, ' ') + "</r>",
      "<r>" + std::string(350, ' ') + "\xC3\xA9" + std::string(350, ' ') + "<a/></r>",
      "<r><a>1</a>text<b>2</b>more<c/></r>",
      "<q:r xmlns:q='urn:q'><q:a q:id='5' id='6'/><a xmlns='urn:d' id=' 7'/></q:r>",
      "<r><a id='1&amp;2'/><a id='&#51;4'/><a id=''/><a id='\t8'/><a id='99999999999'/></r>",
      "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xE9t\xE9</r>",
      "<!-- lead --><?pi?><r/><!-- tail -->",
  };
  for (std::size_t i = 0; i < docs.size(); ++i)
    CheckSameWithDeclaration("hand_" + std::to_string(i) + ".xml", docs[i]);
}

TEST(MarkweaveTree, EveryCorpusFileMatchesTheDocumentTree) {
  int files = 0;
  for (const char* dir : {KP_MARKWEAVE_CORPUS, KP_READER_CORPUS})
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".xml") {
        CheckSame(e.path());
        ++files;
      }
  EXPECT_GE(files, 20);
}

// Documents built from random pieces: whatever libxml2's blank rule makes
// of them, the tree must make the same.
std::string RandomContent(std::mt19937& rng, int depth) {
  static const char* const kBlanks[] = {" ", "  ", "\n", "\n  ", "\t", "\r\n", " \n\t "};
  static const char* const kTexts[] = {"a", "word", " x ", "1 2 3", "&amp;", "&#32;", "&#10;",
                                       "caf\xC3\xA9", "&lt;b&gt;"};
  std::string out;
  const int pieces = static_cast<int>(rng() % 6);
  for (int i = 0; i < pieces; ++i) {
    switch (rng() % 8) {
      case 0:
      case 1:
        out += kBlanks[rng() % std::size(kBlanks)];
        break;
      case 2:
        out += kTexts[rng() % std::size(kTexts)];
        break;
      case 3:
        out += "<!--c-->";
        break;
      case 4:
        out += rng() % 2 ? "<![CDATA[ d ]]>" : "<?p q?>";
        break;
      default: {
        if (depth > 4) break;
        std::string name = std::string(1, static_cast<char>('a' + rng() % 3));
        std::string attr = rng() % 3 == 0 ? " id=\"" + std::to_string(rng() % 50) + "\"" : "";
        if (rng() % 7 == 0) attr += rng() % 2 ? " xml:space=\"preserve\"" : " xml:space=\"default\"";
        if (rng() % 5 == 0)
          out += "<" + name + attr + "/>";
        else
          out += "<" + name + attr + ">" + RandomContent(rng, depth + 1) + "</" + name + ">";
      }
    }
  }
  return out;
}

TEST(MarkweaveTree, GeneratedDocumentsMatchTheDocumentTree) {
  std::mt19937 rng(20261217);
  for (int i = 0; i < 400; ++i) {
    std::string doc = "<r>" + RandomContent(rng, 0) + "</r>";
    CheckSameWithDeclaration("gen.xml", doc);
    if (HasFailure()) {
      ADD_FAILURE() << "document: " << doc;
      return;
    }
  }
}

// Past a couple of megabytes the element array and the text buffer live in
// mapped huge pages and move to larger mappings as they grow; a document
// that makes both grow far past their first guess still reads whole.
TEST(MarkweaveTree, LargeDocumentMatchesTheDocumentTree) {
  std::string doc = "<r>";
  for (int i = 0; i < 40000; ++i)
    doc += "<a id='" + std::to_string(i) + "'><b/><b/><b/><b/><b/><b/><b/><b/><c/><d/></a>" +
           (i % 20 == 0 ? std::string(3000, 'x') : "");
  doc += "</r>";
  CheckSameWithDeclaration("large.xml", doc);
}

// Many more elements than the first guess of one per twenty bytes: the
// element array moves several times while a thread faults it in ahead of
// the parse (it stops before the first move).
TEST(MarkweaveTree, DenseDocumentOutgrowsItsFirstGuess) {
  std::string doc = "<?xml version=\"1.0\"?><r>";
  for (int i = 0; i < 1800000; ++i) doc += "<a/>";
  doc += "</r>";
  CheckSame(WriteDoc("dense.xml", doc));
}

// A source that fails is never taken for the end of the document, not even
// right after its last element; a short source is a truncated document.
TEST(MarkweaveTree, ASourceThatFailsIsRefused) {
  const std::string doc = "<?xml version=\"1.0\"?><r><a id='1'>x</a></r>";
  for (std::size_t failAt : {std::size_t{0}, std::size_t{3}, std::size_t{20}, doc.size()}) {
    std::size_t at = 0;
    CXmlTree tree;
    std::string error;
    const bool ok = tree.Parse(
        "failing.xml", doc.size(),
        [&](char* buffer, int size) {
          if (at >= failAt) return -1;
          const std::size_t n = std::min(static_cast<std::size_t>(size), failAt - at);
          std::memcpy(buffer, doc.data() + at, n);
          at += n;
          return static_cast<int>(n);
        },
        error);
    EXPECT_FALSE(ok) << failAt;
    EXPECT_FALSE(error.empty()) << failAt;
    EXPECT_EQ(tree.Root(), nullptr) << failAt;
  }
  std::string whole = doc;
  CXmlTree tree;
  std::string error;
  EXPECT_TRUE(tree.Parse("whole.xml", 0, PiecesOf(whole), error)) << error;
  ASSERT_NE(tree.Root(), nullptr);
  EXPECT_EQ(std::string(tree.Root()->FirstChild()->text), "x");
}

TEST(MarkweaveTree, RefusalsSayWhy) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"empty", "", "Malformed XML"},
      {"unclosed", "<r><a></r>", "Malformed XML"},
      {"undeclared", "<r>&e;</r>", "Malformed XML"},
      {"doctype", "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>", "document type declaration"},
      {"doctype_bad_later", "<!DOCTYPE r><r><unclosed></r>", "document type declaration"},
      {"external", "<!DOCTYPE r SYSTEM 'http://example.invalid/r.dtd'><r/>", "document type"},
      {"huge_text", "<r>" + std::string(10000001, 'x') + "</r>", "longer than 10000000 bytes"},
  };
  for (const Case& c : cases) {
    CXmlTree tree;
    std::string error;
    EXPECT_FALSE(tree.Parse(WriteDoc(std::string(c.name) + ".xml", c.text).string(), error))
        << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(tree.Root(), nullptr) << c.name;
  }
  // A text just under the limit is kept whole, though libxml2 hands it over
  // in many pieces.
  CXmlTree tree;
  std::string error;
  ASSERT_TRUE(tree.Parse(WriteDoc("long.xml", "<r>" + std::string(10000000, 'y') + "</r>").string(),
                         error))
      << error;
  EXPECT_EQ(tree.Root()->TextLength(), 10000000u);
  EXPECT_EQ(tree.Root()->text[9999999], 'y');
  EXPECT_EQ(tree.Root()->text[10000000], '\0');
  // A parse after a refusal starts afresh.
  ASSERT_TRUE(tree.Parse(WriteDoc("small.xml", "<r id='3'>s</r>").string(), error)) << error;
  EXPECT_EQ(static_cast<int>(tree.Root()->id), 3);
  EXPECT_EQ(std::string(tree.Root()->text), "s");
}

TEST(MarkweaveTree, IdsReadAsTheReaderReadsThem) {
  struct Case {
    const char* text;
    int id;
  };
  const Case cases[] = {{"12", 12},        {"  7", 7},    {"\t9x", 9},           {"", 0},
                        {"-3", 0},         {"+4", 0},     {"2147483647", 2147483647},
                        {"99999999999", 2147483647},      {"0012", 12},          {"1 2", 1}};
  for (const Case& c : cases)
    EXPECT_EQ(markweave::IdFromText(c.text, c.text + std::strlen(c.text)), c.id) << c.text;
}

}  // namespace
