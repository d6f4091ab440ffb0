// SAX2 builder of the compact element tree.
#include "MarkweaveTree.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace markweave {

namespace {

// libxml2 refuses a text node longer than this without XML_PARSE_HUGE.
constexpr std::size_t kMaxText = 10000000;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Stand-ins for the kinds of child a document-tree element would hold; only
// their node type is ever looked at.
xmlNode MakeKind(xmlElementType type) {
  xmlNode n{};
  n.type = type;
  return n;
}
xmlNode g_textKind = MakeKind(XML_TEXT_NODE);
xmlNode g_cdataKind = MakeKind(XML_CDATA_SECTION_NODE);
xmlNode g_otherKind = MakeKind(XML_ELEMENT_NODE);

}  // namespace

// Faults the node array in ahead of the parse, on a thread of its own. On a
// virtual machine the first touch of a fresh huge page costs milliseconds
// (the page is cleared, and the host backs it), and the parse would wait
// for each one. The thread asks the kernel to populate the pages a little
// ahead of the last node written (it never touches them itself), and stops
// for good before the array could move. (Not in the anonymous namespace:
// the tree builder, which the tree names as its friend, holds one.)
class CPrefaulter {
 public:
  CPrefaulter(void* base, std::size_t bytes) : m_base(static_cast<char*>(base)), m_bytes(bytes) {
#if defined(MADV_POPULATE_WRITE)
    if (KP_LARGEMEM_CHECKED_HEAP || bytes < 4 * kChunk) return;
    try {
      m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // The parse faults its pages itself.
    }
#endif
  }
  CPrefaulter(const CPrefaulter&) = delete;
  CPrefaulter& operator=(const CPrefaulter&) = delete;
  ~CPrefaulter() { Stop(); }

  // The parse has written this many bytes of the array.
  void Progress(std::size_t written) {
    if (written < m_nextReport) return;
    m_nextReport = written + kChunk;
    std::lock_guard lock(m_mutex);
    m_written = written;
    m_wake.notify_one();
  }
  void Stop() {
    if (!m_thread.joinable()) return;
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
      m_wake.notify_one();
    }
    m_thread.join();
  }

 private:
  static constexpr std::size_t kChunk = largemem::kHugePage;
  // Pages populated past the last node when the parse ends are cleared for
  // nothing: two are enough to keep ahead of the parse.
  static constexpr std::size_t kAhead = 2 * kChunk;

  void Run() {
#if defined(MADV_POPULATE_WRITE)
    std::size_t done = 0;
    std::unique_lock lock(m_mutex);
    while (!m_stop && done < m_bytes) {
      if (done >= m_written + kAhead) {
        m_wake.wait(lock, [&] { return m_stop || done < m_written + kAhead; });
        continue;
      }
      const std::size_t length = std::min(kChunk, m_bytes - done);
      lock.unlock();
      const bool ok = ::madvise(m_base + done, length, MADV_POPULATE_WRITE) == 0;
      lock.lock();
      if (!ok) return;  // an older kernel: the parse faults its pages
      done += length;
    }
#endif
  }

  char* m_base;
  std::size_t m_bytes;
  std::size_t m_nextReport = 0;  // the parse's own
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::size_t m_written = 0;
  bool m_stop = false;
  std::thread m_thread;
};

std::int32_t IdFromText(const char* t, const char* end) {
  while (t < end && (*t == ' ' || *t == '\t')) ++t;
  long long v = 0;
  while (t < end && *t >= '0' && *t <= '9' && v < 0x7FFFFFFF) v = v * 10 + (*t++ - '0');
  return static_cast<std::int32_t>(v > 0x7FFFFFFF ? 0x7FFFFFFF : v);
}

// libxml2 itself decides which blank runs are ignorable (XML_PARSE_NOBLANKS):
// it looks at the node it is building, ctxt->node, and asks whether that
// node has children yet and whether its first and last child are text.
// Without a document tree there is no such node, so the builder points
// ctxt->node at a stand-in per open element whose first and last child
// record only those kinds. libxml2 then drops exactly the blanks it drops
// while building its own tree, and hands them to the ignorable-blanks
// callback instead of the text callback.
struct CTreeBuilder {
  // One open element; `shape` is its stand-in for libxml2.
  struct Open {
    std::uint32_t index = 0;
    std::uint32_t lastChild = kNone;  // kNone before the first child element
    bool textOpen = false;            // the last thing added to it is text
    xmlNode shape{};
  };

  xmlParserCtxtPtr ctxt;
  CXmlTree& tree;
  CPrefaulter* prefaulter = nullptr;
  std::vector<Open> open;  // [0] stands for the document
  std::size_t depth = 1;
  bool doctype = false;
  std::string failure;

  CTreeBuilder(xmlParserCtxtPtr c, CXmlTree& t) : ctxt(c), tree(t) {}

  static CTreeBuilder& Of(void* ctx) {
    auto* c = static_cast<xmlParserCtxtPtr>(ctx);
    return *static_cast<CTreeBuilder*>(c->_private);
  }

  void Stop(std::string why) {
    if (failure.empty()) failure = std::move(why);
    xmlStopParser(ctxt);
  }

  // The array is about to move: the prefaulter stops first.
  void BeforeGrowth() {
    if (prefaulter && tree.m_nodes.size() == tree.m_nodes.capacity()) {
      prefaulter->Stop();
      prefaulter = nullptr;
    }
  }

  // The element now open, as libxml2's blank test reads it (null at the
  // document level, where libxml2 keeps no node either).
  void PointParserAtTop() { ctxt->node = depth > 1 ? &open[depth - 1].shape : nullptr; }

  static void NoteChild(Open& o, xmlNode* kind) {
    if (!o.shape.children) o.shape.children = kind;
    o.shape.last = kind;
  }

  void StartElement(const xmlChar* localname, int nbAttributes, const xmlChar** attributes) {
    if (tree.m_nodes.size() >= kNone - 1) return Stop("it holds too many elements");
    const auto index = static_cast<std::uint32_t>(tree.m_nodes.size());
    std::int32_t id = 0;
    if (nbAttributes > 0)
      id = IdFromText(reinterpret_cast<const char*>(attributes[3]),
                      reinterpret_cast<const char*>(attributes[4]));
    BeforeGrowth();
    tree.m_nodes.push_back(CXmlNode{reinterpret_cast<const char*>(localname), nullptr, 0,
                                    static_cast<std::uint32_t>(id), 0});
    if (prefaulter) prefaulter->Progress(tree.m_nodes.size() * sizeof(CXmlNode));
    Open& parent = open[depth - 1];
    if (parent.lastChild != kNone)
      tree.m_nodes[parent.lastChild].next = index - parent.lastChild;
    else
      tree.m_nodes[parent.index].hasChildren = 1;
    parent.lastChild = index;
    parent.textOpen = false;
    NoteChild(parent, &g_otherKind);
    // Entries are reused: only what libxml2 reads of a node is set.
    if (depth == open.size()) {
      open.emplace_back();
      open.back().shape.type = XML_ELEMENT_NODE;
    }
    Open& child = open[depth++];
    child.index = index;
    child.lastChild = kNone;
    child.textOpen = false;
    child.shape.children = nullptr;
    child.shape.last = nullptr;
    PointParserAtTop();
  }

  void EndElement() {
    if (depth > 1) --depth;
    PointParserAtTop();
  }

  // Text is kept as offsets into the buffer while it grows and turned into
  // pointers once the parse is over. The text being extended is always the
  // last one in the buffer: nothing else is stored between its pieces.
  void Text(const xmlChar* ch, int len, xmlNode* kind) {
    if (depth <= 1 || len <= 0) return;
    Open& o = open[depth - 1];
    NoteChild(o, kind);
    auto& buffer = tree.m_text;
    CXmlNode* holder;
    if (o.lastChild == kNone) {
      holder = &tree.m_nodes[o.index];  // text before the first child element
    } else if (o.textOpen) {
      holder = &tree.m_nodes[o.lastChild];
    } else {
      if (tree.m_nodes.size() >= kNone - 1) return Stop("it holds too many elements");
      const auto index = static_cast<std::uint32_t>(tree.m_nodes.size());
      BeforeGrowth();
      tree.m_nodes.push_back(CXmlNode{nullptr, nullptr, 0, 0, 0});
      tree.m_nodes[o.lastChild].next = index - o.lastChild;
      o.lastChild = index;
      holder = &tree.m_nodes.back();
    }
    o.textOpen = true;
    // Offset 0 is the shared empty text: a holder there has no text yet.
    const auto offset = reinterpret_cast<std::uintptr_t>(holder->text);
    const std::size_t length = offset == 0 ? 0 : buffer.size() - 1 - offset;
    if (length + static_cast<std::size_t>(len) > kMaxText)
      return Stop("a text is longer than " + std::to_string(kMaxText) + " bytes");
    if (offset == 0) {
      holder->text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(buffer.size()));
    } else {
      buffer.pop_back();  // its terminator
    }
    buffer.append(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
    buffer.push_back('\0');
  }

  void Other() {
    if (depth > 1) NoteChild(open[depth - 1], &g_otherKind);
  }

  // ---- libxml2 callbacks. Nothing may be thrown through libxml2's frames:
  // running out of memory stops the parse instead.
  static void OnStart(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
                      const xmlChar**, int nbAttributes, int, const xmlChar** attributes) {
    CTreeBuilder& b = Of(ctx);
    try {
      b.StartElement(localname, nbAttributes, attributes);
    } catch (const std::exception&) {
      b.Stop("out of memory");
    }
  }
  static void OnEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    Of(ctx).EndElement();
  }
  static void OnCharacters(void* ctx, const xmlChar* ch, int len) {
    CTreeBuilder& b = Of(ctx);
    try {
      b.Text(ch, len, &g_textKind);
    } catch (const std::exception&) {
      b.Stop("out of memory");
    }
  }
  static void OnCData(void* ctx, const xmlChar* ch, int len) {
    CTreeBuilder& b = Of(ctx);
    try {
      b.Text(ch, len, &g_cdataKind);
    } catch (const std::exception&) {
      b.Stop("out of memory");
    }
  }
  // The blank runs libxml2 judges ignorable: dropped.
  static void OnIgnorable(void*, const xmlChar*, int) {}
  static void OnComment(void* ctx, const xmlChar*) { Of(ctx).Other(); }
  static void OnPI(void* ctx, const xmlChar*, const xmlChar*) { Of(ctx).Other(); }
  static void OnDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    CTreeBuilder& b = Of(ctx);
    b.doctype = true;
    xmlStopParser(b.ctxt);
  }
};

CXmlTree::~CXmlTree() { Clear(); }

void CXmlTree::Clear() {
  m_nodes.clear();
  m_nodes.shrink_to_fit();
  m_text.clear();
  m_text.shrink_to_fit();
  if (m_dict) xmlDictFree(m_dict);
  m_dict = nullptr;
}

const CXmlNode* CXmlTree::Root() const {
  if (m_nodes.empty()) return nullptr;
  for (const CXmlNode* c = m_nodes[0].FirstChild(); c; c = c->Next())
    if (c->IsElement()) return c;
  return nullptr;
}

bool CXmlTree::Parse(const std::string& path, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return Parse(
      path, ec ? 0 : size,
      [&path](xmlParserCtxtPtr ctxt, int options) {
        return xmlCtxtReadFile(ctxt, path.c_str(), nullptr, options);
      },
      error);
}

namespace {

// The source as libxml2 reads it. Every read is filled as a read of a file
// is, in full unless the end comes first, whatever pieces the source hands
// over: where libxml2's buffer ends decides how it splits text and judges
// blanks, so only the same reads give the same tree as the file. The first
// bytes must show "<?xml"; anything else ends the read with an error.
struct CSourceReader {
  const CXmlTree::ByteSource& source;
  char head[5] = {};
  int headSize = 0;
  int headServed = 0;
  bool checked = false;
  bool failed = false;
  bool ended = false;  // the source said 0

  static constexpr char kStart[5] = {'<', '?', 'x', 'm', 'l'};

  int Read(char* buffer, int size) {
    if (failed) return -1;
    if (!checked) {
      while (headSize < 5) {
        const int n = source(head + headSize, 5 - headSize);
        if (n <= 0 || n > 5 - headSize) return Fail();
        headSize += n;
      }
      if (std::memcmp(head, kStart, 5) != 0) return Fail();
      checked = true;
    }
    if (size <= 0) return 0;
    int got = 0;
    if (headServed < headSize) {
      got = std::min(size, headSize - headServed);
      std::memcpy(buffer, head + headServed, static_cast<std::size_t>(got));
      headServed += got;
    }
    while (got < size && !ended) {
      const int n = source(buffer + got, size - got);
      if (n < 0 || n > size - got) return Fail();
      if (n == 0) ended = true;
      got += n;
    }
    return got;
  }
  int Fail() {
    failed = true;
    return -1;
  }
  static int OnRead(void* context, char* buffer, int size) {
    try {
      return static_cast<CSourceReader*>(context)->Read(buffer, size);
    } catch (...) {  // nothing is thrown through libxml2
      return static_cast<CSourceReader*>(context)->Fail();
    }
  }
  static int OnClose(void*) { return 0; }
};

}  // namespace

bool CXmlTree::Parse(const std::string& path, std::uint64_t sizeHint, const ByteSource& source,
                     std::string& error) {
  CSourceReader reader{source};
  const bool ok = Parse(
      path, sizeHint,
      [&](xmlParserCtxtPtr ctxt, int options) {
        return xmlCtxtReadIO(ctxt, &CSourceReader::OnRead, &CSourceReader::OnClose, &reader,
                             path.c_str(), nullptr, options);
      },
      error);
  // libxml2 takes a failed read for the end of the input: a document whose
  // source failed after its last element would look complete.
  if (ok && (reader.failed || !reader.ended)) {
    Clear();
    error = "Cannot read " + path;
    return false;
  }
  return ok;
}

bool CXmlTree::Parse(const std::string& path, std::uint64_t size,
                     const std::function<_xmlDoc*(_xmlParserCtxt*, int options)>& read,
                     std::string& error) {
  Clear();
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt || !ctxt->sax) {
    if (ctxt) xmlFreeParserCtxt(ctxt);
    error = "Out of memory";
    return false;
  }
  CTreeBuilder builder(ctxt, *this);
  try {
    // About one element per twenty bytes in a written configuration; only
    // a first guess, so a refused reservation is no failure.
    if (size > 0) {
      try {
        m_nodes.reserve(static_cast<std::size_t>(size / 20) + 16);
        m_text.reserve(static_cast<std::size_t>(size / 8) + 16);
      } catch (const std::exception&) {
      }
    }
    m_nodes.push_back(CXmlNode{"", nullptr, 0, 0, 0});
    m_text.push_back('\0');  // offset 0: the empty text
    builder.open.reserve(300);
    builder.open.emplace_back();
  } catch (const std::exception&) {
    xmlFreeParserCtxt(ctxt);
    Clear();
    error = "Out of memory";
    return false;
  }

  CPrefaulter prefaulter(m_nodes.data(), m_nodes.capacity() * sizeof(CXmlNode));
  builder.prefaulter = &prefaulter;

  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = &CTreeBuilder::OnStart;
  sax.endElementNs = &CTreeBuilder::OnEnd;
  sax.characters = &CTreeBuilder::OnCharacters;
  sax.cdataBlock = &CTreeBuilder::OnCData;
  sax.ignorableWhitespace = &CTreeBuilder::OnIgnorable;
  sax.comment = &CTreeBuilder::OnComment;
  sax.processingInstruction = &CTreeBuilder::OnPI;
  sax.internalSubset = &CTreeBuilder::OnDoctype;
  sax.externalSubset = &CTreeBuilder::OnDoctype;
  *ctxt->sax = sax;
  ctxt->_private = &builder;

  // No network, no entity substitution, no DTD loading; libxml2's default
  // limits (nesting depth) stay on. NOBLANKS makes libxml2 report the blank
  // runs it judges ignorable apart from the text.
  xmlDocPtr doc = read(ctxt, XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT |
                                 XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (doc) xmlFreeDoc(doc);  // none is built; kept for safety
  prefaulter.Stop();
  builder.prefaulter = nullptr;
  const bool wellFormed = ctxt->wellFormed != 0;
  ctxt->node = nullptr;
  ctxt->_private = nullptr;

  bool ok = false;
  if (builder.doctype) {
    error = "A document type declaration is not allowed in " + path;
  } else if (!builder.failure.empty()) {
    error = "Malformed XML in " + path + ": " + builder.failure;
  } else if (!wellFormed || m_nodes.size() < 2) {
    const xmlError* e = xmlCtxtGetLastError(ctxt);
    std::string msg = e && e->message ? e->message : "unknown error";
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r')) msg.pop_back();
    error = "Malformed XML in " + path + " (line " + std::to_string(e ? e->line : 0) + "): " + msg;
  } else {
    ok = true;
  }
  if (ok) {
    // The names live in the parser's dictionary; keep it past the parser.
    m_dict = ctxt->dict;
    xmlDictReference(m_dict);
  }
  xmlFreeParserCtxt(ctxt);
  if (!ok) {
    Clear();
    return false;
  }
  const char* base = m_text.data();
  for (CXmlNode& n : m_nodes) n.text = base + reinterpret_cast<std::uintptr_t>(n.text);
  return true;
}

}  // namespace markweave
