// Reader of the XML configuration into the model's builder interface.
//
// The document is parsed whole first into a compact tree (no network, no
// DTD, libxml2's depth limit), then checked for what would corrupt the
// model (an object defined twice, an item, key, action or action list owned
// twice, groups that contain themselves, one device as both system and home
// device), and only then handed to the builder.
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "MarkweaveInternal.h"
#include "MarkweaveTree.h"
#include "linkwell/BasicIrCode.h"

namespace markweave {
namespace {

using Node = const CXmlNode*;

// Most names differ in their first two letters: compared before the call.
inline __attribute__((always_inline)) bool SameName(const char* a, const char* b) {
  // Equal first bytes that are not the terminator prove that both names have a second byte, so
  // a[1] and b[1] stay in bounds even for one-letter names. "Key" against "KeyID" passes both
  // quick tests and is settled by strcmp.
  return a[0] == b[0] && (a[0] == '\0' || (a[1] == b[1] && std::strcmp(a + 1, b + 1) == 0));
}

// A null node or a node without a name matches nothing, so callers need no test of their own. Case
// counts here: "DELAY" and "Delay" are two names.
inline __attribute__((always_inline)) bool Is(Node n, const char* name) {
  return n && n->name && SameName(n->name, name);
}

// Child elements in document order, walked in place.
class ChildRange {
 public:
  // Text nodes between elements are skipped at the start and after each step, so a loop sees
  // elements only. The end is the null node.
  struct Iter {
    Node n;
    static Node Skip(Node c) {
      while (c && !c->IsElement()) c = c->Next();
      return c;
    }
    Node operator*() const { return n; }
    Iter& operator++() {
      n = Skip(n->Next());
      return *this;
    }
    bool operator!=(const Iter& o) const { return n != o.n; }
  };
  // A null parent gives an empty range, and a loop over it does not run.
  explicit ChildRange(Node n) : m_first(Iter::Skip(n ? n->FirstChild() : nullptr)) {}
  Iter begin() const { return Iter{m_first}; }
  Iter end() const { return Iter{nullptr}; }

 private:
  Node m_first;
};
ChildRange Children(Node n) { return ChildRange(n); }

// All text below the element (dialect 2 wraps values in one more element).
void CollectText(Node n, std::string& out) {
  // The node's own text comes first, then its children in order, elements by recursion. Own text
  // "x", a child element holding "y" and a text node "z" give "xyz".
  out.append(n->text, n->TextLength());
  for (Node c = n->FirstChild(); c; c = c->Next()) {
    if (c->IsElement())
      CollectText(c, out);
    else
      out.append(c->text, c->TextLength());
  }
}
std::string Utf8Text(Node n) {
  if (!n->hasChildren) return std::string(n->text);
  std::string s;
  CollectText(n, s);
  return s;
}
// The same text without a copy when the element holds nothing but text
// (nearly always); otherwise gathered into the scratch string.
class CText {
 public:
  // m_text points either into the tree or into this object's own m_scratch. The pointer from
  // c_str() is therefore good only while both live, and a copied object would still point into the
  // original's buffer. A temporary is enough for a call such as atoi(CText(n).c_str()), as it
  // lives to the end of the full expression.
  explicit CText(Node n) {
    if (!n->hasChildren) {
      m_text = n->text;
    } else {
      CollectText(n, m_scratch);
      m_text = m_scratch.c_str();
    }
  }
  const char* c_str() const { return m_text; }

 private:
  const char* m_text;
  std::string m_scratch;
};
// The element's text as the model keeps it, in code-page bytes. Escapes are still in it; use
// Unescaped for values that are written escaped.
std::string Bytes(Node n) {
  if (!n->hasChildren) return Utf8ToCp1252(std::string_view(n->text));
  return Utf8ToCp1252(Utf8Text(n));
}
// The order matters: an escape stands for a code-page byte. "\xE9" must pass the UTF-8 conversion
// as plain ASCII and become byte E9 afterwards; unescaped first, that lone byte would be broken
// UTF-8 and turn into '?'.
std::string Unescaped(Node n) { return UnescapeText(Bytes(n)); }

// An element's id: its first attribute, as an unsigned decimal number.
int IdOf(Node n) { return n ? static_cast<int>(n->id) : 0; }

// Text without a leading number gives 0, so a caller cannot tell it from a written 0.
int Dec(Node n) { return std::atoi(CText(n).c_str()); }

// The previous generation writes a code as its word count followed by the
// words; the code translator's text is the words alone. The count is dropped
// only when it matches, so any other text is judged as it stands.
std::string WithoutWordCount(const std::string& text) {
  // Traced: "3 0000 006C 0000" has the first word "3" and three words after it, so "0000 006C
  // 0000" comes back. Words are split at any white space and joined again by single blanks.
  std::istringstream in(text);
  std::string first, word;
  // A count is digits only and at most four of them, which also keeps the std::stoul below within
  // range. Empty text ends here too and is returned as it came.
  if (!(in >> first) || first.find_first_not_of("0123456789") != std::string::npos || first.size() > 4)
    return text;
  std::string rest;
  size_t words = 0;
  while (in >> word) {
    rest += rest.empty() ? word : " " + word;
    ++words;
  }
  // The first word of a plain code can look like a count: in "0000 006C" one word follows a 0, the
  // numbers differ and the text stays whole. The test for words > 0 keeps a lone "0" from matching
  // its own empty rest.
  return words > 0 && words == std::stoul(first) ? rest : text;
}

int HexNum(Node n) {
  // 32 bits as the compiler reads them; -1 comes back from "ffffffff".
  return static_cast<int>(
      static_cast<std::uint32_t>(std::strtoul(CText(n).c_str(), nullptr, 16)));
}
// Up to `count` decimal numbers separated by white space, read as "%d %d"
// reads them: the first that cannot be read ends the list, and what was
// not read keeps its value.
void Numbers(const char* p, int* out, int count) {
  // strtol skips leading white space and leaves `end` at `p` when it finds no number. "12 x 5"
  // with count 3 sets out[0] to 12, stops at the x and leaves out[1] and out[2] alone.
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p) return;
    out[i] = static_cast<int>(v);
    p = end;
  }
}
// Both results are assigned whatever the text holds, 0 for a missing number. Callers rely on this
// and pass variables they have not initialised.
void Two(Node n, int& a, int& b) {
  int v[2] = {0, 0};
  Numbers(CText(n).c_str(), v, 2);
  a = v[0];
  b = v[1];
}
// Alpha is 255 because the element holds only red, green and blue; ReadItem puts in the alpha of
// the editor data afterwards. Each part keeps its low byte, so 256 becomes 0 and -1 becomes 255.
tagColor Color(Node n) {
  int v[3] = {0, 0, 0};
  Numbers(CText(n).c_str(), v, 3);
  return tagColor(255, v[0] & 255, v[1] & 255, v[2] & 255);
}
// The split is at the last blank, as font names may hold blanks themselves: "Times New Roman 12"
// gives the name "Times New Roman" and size 12. A text without a blank is all name, with size 0.
tagFont Font(Node n) {
  tagFont f;
  std::string t = Bytes(n);
  std::size_t sp = t.find_last_of(' ');
  if (sp == std::string::npos) {
    f.name = t;
    f.size = 0;
  } else {
    f.name = t.substr(0, sp);
    f.size = std::atoi(t.c_str() + sp + 1);
  }
  return f;
}
tagIpAddress IpOf(const std::string& t) {
  int a = 0, b = 0, c = 0, d = 0;
  std::sscanf(t.c_str(), "%d.%d.%d.%d", &a, &b, &c, &d);
  return tagIpAddress(a & 255, b & 255, c & 255, d & 255);
}
// Only the word "true", in any case, counts; "1", "yes" and empty text are false.
bool IsTrue(Node n) { return strcasecmp(CText(n).c_str(), "true") == 0; }

// Index of a word in a lookup list of the model (ignoring case and blanks:
// the compiler's words are the display texts without blanks), or -1.
int FindText(std::string (*list)(int), const std::string& word, int limit = 64) {
  // The list functions carry no length: the first empty text ends the list, and `limit` ends the
  // search in a list that never gives one.
  for (int i = 0; i < limit; ++i) {
    std::string t = list(i);
    if (t.empty()) break;
    if (SameWord(t, word)) return i;
  }
  return -1;
}

// Values of an "EditorData" child by name.
class CEditorData {
 public:
  // Only pointers to the blocks are gathered here; values are looked up on demand. The object must
  // not outlive the tree.
  explicit CEditorData(Node n) {
    for (Node c : Children(n))
      if (Is(c, "EditorData")) {
        // A fifth and any further block go to the vector.
        if (m_count < kInline)
          m_inline[m_count++] = c;
        else
          m_more.push_back(c);
      }
  }
  // Tells whether the name is present, not how often it occurs: the result is 0 or 1.
  int count(const char* name) const { return Find(name) ? 1 : 0; }
  // Null when the name is absent. Dec, Bytes and Utf8Text read through the node without a test, so
  // ask count() or test the pointer first.
  Node operator[](const char* name) const { return Find(name); }

 private:
  // The last one wins, as for every repeated value.
  Node Find(const char* name) const {
    Node found = nullptr;
    auto scan = [&](Node block) {
      for (Node v : Children(block))
        if (SameName(v->name, name)) found = v;
    };
    // The inline blocks are the first ones in the document. Scanning them before m_more keeps
    // document order across blocks, and "the last one wins" rests on that.
    for (int i = 0; i < m_count; ++i) scan(m_inline[i]);
    for (Node block : m_more) scan(block);
    return found;
  }
  // Nearly always one block: no allocation for up to four.
  static constexpr int kInline = 4;
  Node m_inline[kInline] = {};
  int m_count = 0;
  std::vector<Node> m_more;
};
CEditorData EditorData(Node n) { return CEditorData(n); }

// If several kinds are given, the last child decides. With none of them the default tagIrDuration
// is returned.
tagIrDuration Duration(Node n) {
  tagIrDuration d;
  for (Node c : Children(n)) {
    if (Is(c, "WhilePressed")) d = {IRDURATION_WHILEPRESSED, 0};
    if (Is(c, "NrRepeats")) d = {IRDURATION_NRREPEATS, Dec(c)};
    if (Is(c, "Duration")) d = {IRDURATION_DURATION, Dec(c)};
  }
  return d;
}

// The position in this table is the status type given to the model: "DATETIMESTATUS" is 0 and
// "WIFISTATUS" is 25. A new name belongs at the end, as inserting one would shift the types after
// it.
const char* const kStatusNames[] = {
    "DATETIMESTATUS",     "PAGENUMBERSTATUS",   "BATTERYLOWSTATUS",
    "BATTERYLEVELSTATUS", "ACTIONPLAYSTATUS",   "FREEMEMORYSTATUS",
    "LCDCONTRASTSTATUS",  "LCDTIMEOUTSTATUS",   "BACKLIGHTTIMEOUTSTATUS",
    "BEEPVOLUMESTATUS",   "ACTIVITYNAMESTATUS", "TIMESTATUS",
    "DATESTATUS",         "PAGENRSTATUS",       "NROFPAGESSTATUS",
    "IRWIDGETSTATUS",     "DAYSTATUS",          "MONTHSTATUS",
    "YEARSTATUS",         "MODESTATUS",         "MESSAGESTATUS",
    "VERSIONINFOSTATUS",  "TWOWAYINFOSTATUS",   "PAGENAMESTATUS",
    "USBSTATUS",          "WIFISTATUS"};

// Does one read: Run keeps the root, lets Check look over the whole tree, and only then calls the
// builder. It holds pointers into the tree and a reference to the caller's error text, so both
// must outlive it. The lists gathered by All are shared between the checks and the reading.
class CReader {
 public:
  CReader(IXmlDataManager* dm, std::string& error, int major) : m_dm(dm), m_error(error), m_major(major) {}
  bool Run(Node root);

 private:
  // The first error stays, later ones do not replace it. It returns false so that a check can end
  // with "return Fail(...)".
  bool Fail(std::string text) {
    if (m_error.empty()) m_error = std::move(text);
    return false;
  }
  // The text of the "STRING" the element names by its id.
  std::string Str(Node n) {
    // The binary search needs m_strings sorted and without repeats, which Run sees to before the
    // first Read method is called. An id that is not there, or a null node (id 0 when no string
    // has it), gives an empty text.
    const int id = IdOf(n);
    auto it = std::lower_bound(m_strings.begin(), m_strings.end(), id,
                               [](const auto& entry, int key) { return entry.first < key; });
    return it == m_strings.end() || it->first != id ? std::string() : Unescaped(it->second);
  }
  // Every element of a list kind, wherever its list stands under the root.
  // Gathered once per kind: the checks and the reading both walk them, and
  // a walk over a long list touches memory far apart.
  const std::vector<Node>& All(const char* list, const char* element) {
    // The key holds the callers' pointers, not copies, so names passed to All must live as long as
    // the reader; string literals and the kKinds table do. The comparison goes by content, since
    // equal literals need not share an address.
    for (const auto& [key, nodes] : m_lists)
      if (std::strcmp(key.first, list) == 0 && std::strcmp(key.second, element) == 0) return nodes;
    std::vector<Node> out;
    for (Node l : Children(m_root))
      if (Is(l, list))
        for (Node e : Children(l))
          if (Is(e, element)) out.push_back(e);
    m_lists.emplace_back(std::make_pair(list, element), std::move(out));
    return m_lists.back().second;
  }
  bool Check();
  bool CheckInOrder();
  bool CheckGroups(const std::unordered_map<int, int>& itemOwner);
  bool CheckSystemAndHome();
  void ReadBitmap(Node n);
  void ReadExtender(Node n);
  void ReadExtData(Node n);
  void ReadAction(Node n);
  void ReadItem(Node n);
  void ReadKey(Node n);
  void ReadPage(Node n);
  void ReadModule(Node n);
  void ReadRoot(Node n);
  void ReadSettings(Node n);
  // The element's id is the port number; what kind of port it is must come from the caller.
  tagExtenderPort PortOf(Node n, int kind) { return tagExtenderPort{kind, IdOf(n)}; }

  IXmlDataManager* m_dm;
  std::string& m_error;
  int m_major;
  Node m_root = nullptr;
  // A deque, because adding at its end leaves references to earlier entries valid. All returns
  // such references, and a vector that grows would move the entries away under a loop.
  std::deque<std::pair<std::pair<const char*, const char*>, std::vector<Node>>> m_lists;
  // Each string id with its "Value" element, sorted by id. Texts are
  // converted when an element names them (nearly every string is named
  // once), so that no copy of all of them is held.
  std::vector<std::pair<int, Node>> m_strings;
};

namespace {
// Definitions: one per id and kind (items share one id space, actions too).
struct Kind {
  // Where a kind's elements stand in the file, and the word for it in an error text.
  const char* list;
  const char* element;
  const char* word;
};
// Strings are left out on purpose of the rule: a repeated string id is allowed, and Run keeps the
// last. The order of the rows decides which fault CheckInOrder names first when there are several.
const Kind kKinds[] = {{"Modules", "MODULE", "module"},
                       {"Pages", "PAGE", "page"},
                       {"Items", "ITEM", "item"},
                       {"Keys", "KEY", "key"},
                       {"ActionLists", "ACTIONLIST", "action list"},
                       {"Actions", "ACTION", "action"},
                       {"Extenders", "EXTENDER", "extender"},
                       {"Bitmaps", "BITMAP", "image"},
                       {"ModuleExtDatas", "MODULEEXTDATA", "module data"}};

// Whether the ids a walk gives hold one twice. The walk calls its argument
// with each id. A written file gives its ids in rising order, which shows
// that there is no repeat without storing them: only ids out of order are
// gathered (by a second walk) and sorted.
class CRising {
 public:
  // The ids 3, 5, 9 keep m_rising set. 3, 9, 5 clear it and so do 3, 3, as an equal id does not
  // rise. m_first lets the first id be any number, 0 and negative ones included.
  void operator()(int id) {
    m_rising = m_rising && (m_first || id > m_last);
    m_first = false;
    m_last = id;
  }
  // `walk` must visit the same ids that were fed to operator(), or the shortcut would answer for
  // another list. For 3, 9, 5 the sorted copy 3, 5, 9 has no equal neighbours, so being out of
  // order alone is no repeat.
  template <class Walk>
  bool Repeats(const Walk& walk) const {
    if (m_rising) return false;
    std::vector<int> ids;
    walk([&ids](int id) { ids.push_back(id); });
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) != ids.end();
  }

 private:
  int m_last = 0;
  bool m_first = true;
  bool m_rising = true;
};
}  // namespace

// Looks over the tree without calling the builder, so a refused file leaves the model as it was.
// The walk lambdas serve only CRising::Repeats; each must visit the same elements as the loop that
// feeds its CRising object, so a change to one needs the same change to the other.
bool CReader::Check() {
  // Repeated ids are rare: sorted lists show quickly that there are none,
  // and only a file that has one is walked in document order, so that the
  // first fault is the one named.
  bool repeats = false;
  for (const Kind& k : kKinds) {
    const std::vector<Node>& nodes = All(k.list, k.element);
    CRising ids;
    for (Node n : nodes) ids(IdOf(n));
    // Once one repeat is found the later lists need no sorting: CheckInOrder goes over everything
    // again anyway.
    repeats = repeats || ids.Repeats([&nodes](auto&& add) {
      for (Node n : nodes) add(IdOf(n));
    });
  }
  // A page lists the members of its groups too: an item stands on one page
  // and in at most one group.
  const auto walkPageItems = [this](auto&& add) {
    for (Node p : All("Pages", "PAGE"))
      for (Node c : Children(p))
        if (Is(c, "Item")) add(IdOf(c));
  };
  const auto walkGroupItems = [this](auto&& add) {
    for (Node i : All("Items", "ITEM"))
      for (Node t : Children(i))
        if (Is(t, "FRAME"))
          for (Node c : Children(t))
            if (Is(c, "Item")) add(IdOf(c));
  };
  const auto walkLists = [this](auto&& add) {
    for (Node i : All("Items", "ITEM"))
      for (Node t : Children(i))
        if (Is(t, "BUTTON"))
          for (Node c : Children(t))
            if (Is(c, "ActionList")) add(IdOf(c));
    for (Node k : All("Keys", "KEY"))
      for (Node t : Children(k))
        for (Node c : Children(t))
          if (Is(c, "KeyActionList")) add(IdOf(c));
  };
  const auto walkKeys = [this](auto&& add) {
    for (Node m : All("Modules", "MODULE"))
      for (Node c : Children(m))
        if (Is(c, "Key")) add(IdOf(c));
  };
  const auto walkActions = [this](auto&& add) {
    for (Node l : All("ActionLists", "ACTIONLIST"))
      for (Node c : Children(l))
        if (Is(c, "Action")) add(IdOf(c));
  };
  // Button lists and key lists go into the same `lists`, so that an action list owned by both a
  // button and a key is found. If the buttons name 10 and 11 and a key then names 4, the ids do
  // not rise, but the sorted 4, 10, 11 show no repeat.
  CRising pageItems, groupItems, lists, keys, actions;
  std::unordered_map<int, int> groupOf;  // item id -> owning group id
  // One walk over the items for both of their lists.
  for (Node i : All("Items", "ITEM"))
    for (Node t : Children(i)) {
      if (Is(t, "FRAME"))
        for (Node c : Children(t))
          if (Is(c, "Item")) {
            groupItems(IdOf(c));
            // emplace keeps the first group of an item named twice. That map is not used then,
            // since groupItems reports the repeat and CheckInOrder builds its own.
            groupOf.emplace(IdOf(c), IdOf(i));
          }
      if (Is(t, "BUTTON"))
        for (Node c : Children(t))
          if (Is(c, "ActionList")) lists(IdOf(c));
    }
  walkPageItems(pageItems);
  walkKeys(keys);
  for (Node k : All("Keys", "KEY"))
    for (Node t : Children(k))
      for (Node c : Children(t))
        if (Is(c, "KeyActionList")) lists(IdOf(c));
  walkActions(actions);
  repeats = repeats || pageItems.Repeats(walkPageItems) || groupItems.Repeats(walkGroupItems) ||
            lists.Repeats(walkLists) || keys.Repeats(walkKeys) || actions.Repeats(walkActions);
  // The slow pass makes the group and device checks too, so its answer is final and nothing needs
  // to follow it.
  if (repeats) return CheckInOrder();
  return CheckGroups(groupOf) && CheckSystemAndHome();
}

// Names the first fault, in a fixed order: double definitions, items on pages, members of groups
// and lists of buttons, nesting of groups, keys, lists of keys, actions, and last the system and
// home device. Moving a step changes which error the user is shown for a file with several.
bool CReader::CheckInOrder() {
  for (const Kind& k : kKinds) {
    std::unordered_set<int> ids;
    for (Node n : All(k.list, k.element))
      if (!ids.insert(IdOf(n)).second)
        return Fail("The " + std::string(k.word) + " with id " + std::to_string(IdOf(n)) +
                    " is defined twice");
  }
  // Ownership: each item, key, action and action list has one owner.
  std::unordered_map<int, int> itemOwner;  // item id -> owning group id
  std::unordered_set<int> pageItems, keys, actions, lists;
  // insert() reports whether the id was new; a second owner meets an id already in its set. Each
  // kind has a set of its own, so an item and a key may share a number.
  auto own = [&](std::unordered_set<int>& set, int id, const char* word) {
    if (!set.insert(id).second)
      return Fail("The " + std::string(word) + " with id " + std::to_string(id) +
                  " belongs to two owners");
    return true;
  };
  // Group members go into a map rather than a set, because CheckGroups needs to know the owner as
  // well.
  auto ownItem = [&](int id, int group) {
    if (!itemOwner.emplace(id, group).second)
      return Fail("The item with id " + std::to_string(id) + " belongs to two owners");
    return true;
  };
  for (Node p : All("Pages", "PAGE"))
    for (Node c : Children(p))
      if (Is(c, "Item") && !own(pageItems, IdOf(c), "item")) return false;
  for (Node i : All("Items", "ITEM"))
    for (Node t : Children(i)) {
      if (Is(t, "FRAME"))
        for (Node c : Children(t))
          if (Is(c, "Item") && !ownItem(IdOf(c), IdOf(i))) return false;
      if (Is(t, "BUTTON"))
        for (Node c : Children(t))
          if (Is(c, "ActionList") && !own(lists, IdOf(c), "action list")) return false;
    }
  // Can run only now: the walk upwards needs the one owner of every group member, which the loop
  // above has established.
  if (!CheckGroups(itemOwner)) return false;
  for (Node m : All("Modules", "MODULE"))
    for (Node c : Children(m))
      if (Is(c, "Key") && !own(keys, IdOf(c), "key")) return false;
  // The set already holds the lists of the buttons, so a key that names one of them is refused
  // here.
  for (Node k : All("Keys", "KEY"))
    for (Node t : Children(k))
      for (Node c : Children(t))
        if (Is(c, "KeyActionList") && !own(lists, IdOf(c), "action list")) return false;
  for (Node l : All("ActionLists", "ACTIONLIST"))
    for (Node c : Children(l))
      if (Is(c, "Action") && !own(actions, IdOf(c), "action")) return false;
  return CheckSystemAndHome();
}

// Expects one owner per item: the map leads from an item to the group that holds it, and 0 stands
// for no group. Pages do not appear in the map, so a group that stands directly on a page ends the
// walk upwards.
bool CReader::CheckGroups(const std::unordered_map<int, int>& itemOwner) {
  // A group may not contain itself, however deep. Items are followed up
  // through their owners in id order; an owner already known to end at a
  // page (or nowhere) ends the walk, one met twice in the same walk is a
  // cycle, and the first one met twice is the one named.
  std::vector<int> inGroups;
  for (const auto& [id, group] : itemOwner)
    if (group != 0) inGroups.push_back(id);
  // The map has no fixed order. Sorting makes the same file give the same error on each run and
  // platform.
  std::sort(inGroups.begin(), inGroups.end());
  enum : char { WALKING = 1, ENDS = 2 };
  std::unordered_map<int, char> state;
  std::vector<int> walk;
  for (int id : inGroups) {
    // The start counts as part of the walk, so a chain that leads back to it is seen. If an
    // earlier walk has marked it ENDS, this overwrites the mark, but its owner is marked too and
    // the walk ends after one step.
    walk.assign(1, id);
    state[id] = WALKING;
    for (int g = itemOwner.at(id); g != 0;) {
      // A group not met before is entered with 0, which is neither WALKING nor ENDS. Example: item
      // 5 lies in group 7, 7 in 9 and 9 in 7. The walk from 5 marks 7 and 9, comes back to 7,
      // finds it WALKING and names group 7.
      char& s = state[g];
      if (s == ENDS) break;
      if (s == WALKING) return Fail("The group with id " + std::to_string(g) + " contains itself");
      s = WALKING;
      walk.push_back(g);
      auto at = itemOwner.find(g);
      g = at == itemOwner.end() ? 0 : at->second;
    }
    // The whole path is marked, so later walks stop as soon as they reach it and no stretch is
    // climbed twice.
    for (int w : walk) state[w] = ENDS;
  }
  // Without cycles, count how deep groups nest: each group's level is one
  // more than its owner's, found by walking up to a group already counted.
  std::unordered_map<int, int> level;
  for (int id : inGroups) {
    walk.clear();
    int g = itemOwner.at(id);
    // Climbs until it meets a group with a known level or runs out of owners. It ends only because
    // the loop above has ruled out cycles.
    while (g != 0 && level.find(g) == level.end()) {
      walk.push_back(g);
      auto at = itemOwner.find(g);
      g = at == itemOwner.end() ? 0 : at->second;
    }
    // The level of the group where the climb stopped, or 0 when it went past the outermost one.
    int depth = g != 0 ? level[g] : 0;
    // Backwards, from the outermost group inwards. With item 1 in group 2 and group 2 in group 3,
    // the walk holds 2, 3; group 3 gets level 1 and then group 2 gets level 2.
    for (auto w = walk.rbegin(); w != walk.rend(); ++w) {
      level[*w] = ++depth;
      // A depth equal to MAX_GROUP_NESTING is still accepted; the first level beyond it is
      // refused.
      if (depth > MAX_GROUP_NESTING)
        return Fail("The group with id " + std::to_string(*w) + " lies " + std::to_string(depth) +
                    " groups deep; groups nest at most " + std::to_string(MAX_GROUP_NESTING) +
                    " levels deep");
    }
  }
  return true;
}

bool CReader::CheckSystemAndHome() {
  // One device cannot be both the system and the home device.
  for (Node r : All("Roots", "ROOT"))
    for (Node u : Children(r))
      if (Is(u, "UserCF")) {
        int system = 0, home = 0;
        for (Node c : Children(u)) {
          if (Is(c, "SystemModule")) system = IdOf(c);
          if (Is(c, "Home")) home = IdOf(c);
        }
        // 0 stands for "not named", so a file that names neither device passes.
        if (system != 0 && system == home)
          return Fail("The module with id " + std::to_string(system) +
                      " is both the system and the home device");
      }
  return true;
}

// The pattern of the Read methods: ask the builder for a record under the element's id, leave the
// element out if none is given, then pass on the children that are known. Unknown children are
// ignored. When several transparency elements are present, the last one sets the type.
void CReader::ReadBitmap(Node n) {
  IXmlImage* img = m_dm->AddImage(IdOf(n));
  if (!img) return;
  for (Node c : Children(n)) {
    if (Is(c, "FileName")) img->SetFileName(Bytes(c).c_str());
    if (Is(c, "NoTransparency")) img->SetTransparencyType(TRANSPARENCY_NONE);
    if (Is(c, "UpperLeftTransparency")) img->SetTransparencyType(TRANSPARENCY_UPPERLEFT);
    if (Is(c, "AlphaTransparency")) img->SetTransparencyType(TRANSPARENCY_BITMAP);
    if (Is(c, "RGBTransparency")) {
      img->SetTransparencyType(TRANSPARENCY_COLOR);
      img->SetTransparencyColor(Color(c));
    }
    if (Is(c, "TransparentColorIndex")) {
      img->SetTransparencyType(TRANSPARENCY_INDEX);
      img->SetTransparencyIndex(Dec(c));
    }
  }
}

// The typed child holds most values, the editor data what that child cannot express. The address
// is gathered from both and handed over once at the end.
void CReader::ReadExtender(Node n) {
  IXmlExtender* e = m_dm->AddExtender(IdOf(n));
  if (!e) return;
  auto extra = EditorData(n);
  tagNetworkAddress address;
  bool hasAddress = false;
  for (Node t : Children(n)) {
    bool advanced = Is(t, "ADVANCEDEXTENDER");
    if (!advanced && !Is(t, "BASICEXTENDER")) continue;
    e->SetExtenderType(advanced ? EXTENDER_ADVANCED : EXTENDER_BASIC);
    for (Node c : Children(t)) {
      if (Is(c, "ExtenderName")) e->SetName(Bytes(c));
      if (Is(c, "ExtenderId")) e->SetIdentifier(Dec(c));
      if (Is(c, "IPAddress")) {
        address.kind = NETWORKADDRESS_IP;
        address.address = IpOf(Utf8Text(c));
        hasAddress = true;
      }
      if (Is(c, "Port")) {
        // A port is an infrared port unless a child element names another kind.
        int kind = EXTENDERPORT_IR;
        for (Node k : Children(c)) {
          if (Is(k, "RS232Port")) kind = EXTENDERPORT_RS232;
          if (Is(k, "RelayPort")) kind = EXTENDERPORT_RELAY;
          if (Is(k, "PowerSensePort")) kind = EXTENDERPORT_POWERSENSE;
          if (Is(k, "EthernetPort")) kind = EXTENDERPORT_ETHERNET;
        }
        e->AddPort(PortOf(c, kind));
      }
    }
  }
  // Read after the typed child, so a host name takes precedence over an IP address; the number
  // read before stays in the address record, only its kind changes.
  if (extra.count("HostName")) {
    address.kind = NETWORKADDRESS_HOSTNAME;
    address.hostName = Bytes(extra["HostName"]);
    hasAddress = true;
  }
  if (hasAddress) e->SetNetworkAddress(address);
  // Without an explicit flag, having an address means using it. The flag allows an address that is
  // kept but not in use.
  bool uses = hasAddress;
  if (extra.count("UsesNetworkAddress")) uses = IsTrue(extra["UsesNetworkAddress"]);
  e->SetUsesNetworkAddress(uses);
}

// The values are hexadecimal texts, so "10" means 16, while the record's own id comes from its
// attribute and is decimal.
void CReader::ReadExtData(Node n) {
  IXmlExtendedData* x = m_dm->AddExtendedData(IdOf(n));
  if (!x) return;
  for (Node c : Children(n)) {
    // The previous generation's files name the same ids with its own prefix.
    if (Is(c, "UDP_ZMTDeviceID") || Is(c, "UDP_VADDeviceID")) x->SetDeviceId(HexNum(c));
    if (Is(c, "UDP_ZMTCodeSetID") || Is(c, "UDP_VADCodeSetID")) x->SetCodeSetId(HexNum(c));
    if (Is(c, "UDP_ZMTBrandID") || Is(c, "UDP_VADBrandID")) x->SetBrandId(HexNum(c));
    if (Is(c, "ChannelID")) x->SetReservedA(HexNum(c));
    if (Is(c, "ExtenderID")) x->SetReservedB(HexNum(c));
  }
}

// The typed child decides which kind of action is added, under the id of the wrapping element.
// Lists refer to actions by that id, so Run reads the actions before the action lists. A kind not
// known here adds nothing.
void CReader::ReadAction(Node n) {
  int id = IdOf(n);
  for (Node t : Children(n)) {
    // "Delay" is the previous generation's spelling of the same action.
    if (Is(t, "DELAY") || Is(t, "Delay")) {
      if (IXmlDelayAction* a = m_dm->AddDelayAction(id)) a->SetDelay(Dec(t));
    } else if (Is(t, "SOUNDACTION")) {
      IXmlSoundAction* a = m_dm->AddSoundAction(id);
      for (Node c : Children(t))
        if (a && Is(c, "FileName")) a->SetFileName(Bytes(c));
    } else if (Is(t, "RS232")) {
      IXmlRs232Action* a = m_dm->AddRs232Action(id);
      if (!a) continue;
      auto extra = EditorData(t);
      // Needed before the loop, since the "Port" element carries only the number and may stand
      // anywhere among the children.
      int portKind = extra.count("PortKind") ? Dec(extra["PortKind"]) : EXTENDERPORT_RS232;
      for (Node c : Children(t)) {
        if (Is(c, "Name")) a->SetName(Str(c));
        if (Is(c, "Extender")) a->SetExtenderId(IdOf(c));
        if (Is(c, "Port")) a->SetPort(PortOf(c, portKind));
        if (Is(c, "NumberOfTimes")) a->SetRepeatCount(Dec(c));
        if (Is(c, "RepeatDelay")) a->SetRepeatDelay(Dec(c));
        // The file holds the speed itself, the model a code from 2 to 11. The code whose rate
        // equals the number is taken; a speed that no code has leaves the model's value alone.
        if (Is(c, "Speed"))
          for (int code = 2; code <= 11; ++code)
            if (Rs232BaudRate(code) == Dec(c)) a->SetBaudRate(code);
        // The model counts data bits from 5: 8 in the file becomes 3. Smaller numbers are ignored
        // rather than stored as negative codes.
        if (Is(c, "Databits") && Dec(c) >= 5) a->SetDataBits(Dec(c) - 5);
        if (Is(c, "Parity")) {
          static const char* kParity[] = {"None", "Even", "Odd", "Mark", "Space"};
          // The position of the word in kParity is the model's code; an unknown word changes
          // nothing.
          for (int i = 0; i < 5; ++i)
            if (strcasecmp(Utf8Text(c).c_str(), kParity[i]) == 0) a->SetParity(i);
        }
        if (Is(c, "Stopbits")) {
          std::string s = Utf8Text(c);
          // Codes, not counts: "1.5" is 1, "2" is 2, and any other text is 0.
          a->SetStopBits(s == "1.5" ? 1 : s == "2" ? 2 : 0);
        }
        if (Is(c, "CommandString")) a->SetCommand(Bytes(c));
        if (Is(c, "ASCII")) a->SetCommandType(0);
        if (Is(c, "HEX")) a->SetCommandType(1);
      }
      // The editor data holds the model's own codes, passed on unconverted. They are set after the
      // loop so that they replace what was derived from the elements above.
      if (extra.count("BaudRate")) a->SetBaudRate(Dec(extra["BaudRate"]));
      if (extra.count("DataBits")) a->SetDataBits(Dec(extra["DataBits"]));
      if (extra.count("Parity")) a->SetParity(Dec(extra["Parity"]));
      if (extra.count("StopBits")) a->SetStopBits(Dec(extra["StopBits"]));
    } else if (Is(t, "RELAY")) {
      // The port of a relay action has a fixed kind, so unlike RS232 no editor data is asked for
      // it.
      IXmlRelayAction* a = m_dm->AddRelayAction(id);
      if (!a) continue;
      for (Node c : Children(t)) {
        if (Is(c, "Extender")) a->SetExtenderId(IdOf(c));
        if (Is(c, "Port")) a->SetPort(PortOf(c, EXTENDERPORT_RELAY));
        if (Is(c, "Command"))
          for (Node k : Children(c)) {
            if (Is(k, "Open")) a->SetRelayState(tagRelayState{0});
            if (Is(k, "Close")) a->SetRelayState(tagRelayState{1});
            if (Is(k, "Toggle")) a->SetRelayState(tagRelayState{2});
          }
      }
    } else if (Is(t, "UEICODE")) {
      IXmlLegacyAction* a = m_dm->AddLegacyAction(id);
      if (!a) continue;
      for (Node c : Children(t)) {
        if (Is(c, "Duration")) a->SetDuration(Duration(c));
        if (Is(c, "UDP_ZMTDeviceID")) a->SetDeviceId(HexNum(c));
        if (Is(c, "UDP_ZMTBrandID")) a->SetBrandId(HexNum(c));
        if (Is(c, "UDP_ZMTCodeSetID")) a->SetCodeSetId(HexNum(c));
        if (Is(c, "UDP_FunctionID")) a->SetFunctionId(HexNum(c));
      }
    } else if (Is(t, "IRCODE")) {
      for (Node k : Children(t)) {
        // The previous generation's database codes: its own ids in the
        // MODULEEXTDATA of the same number, or (DBCODE) those of the device
        // that holds the list; the model resolves both after loading.
        if (Is(k, "DBCODE") || Is(k, "SPECIFICDBCODE")) {
          IXmlLegacyAction* a = m_dm->AddLegacyAction(id);
          if (!a) continue;
          for (Node c : Children(k)) {
            if (Is(c, "Duration")) a->SetDuration(Duration(c));
            if (Is(c, "UDP_FunctionID")) a->SetFunctionId(HexNum(c));
            if (Is(c, "ModuleExtData")) a->SetExtendedDataId(IdOf(c));
          }
          continue;
        }
        bool db = Is(k, "MYDBCODE");
        // Only these two kinds become IR code actions; anything else under "IRCODE" is passed over
        // before a record is added.
        if (!db && !Is(k, "BASICIRCODE")) continue;
        IXmlIrCodeAction* a = m_dm->AddIrCodeAction(id);
        if (!a) continue;
        auto extra = EditorData(k);
        const Node irType = extra["IrType"];
        // The type in the editor data comes first. Without it the element decides: "MYDBCODE" is a
        // database code and "BASICIRCODE" a plain one.
        a->SetIrType(irType ? Dec(irType) : db ? IRCODE_DB : IRCODE_IR);
        for (Node c : Children(k)) {
          if (Is(c, "Duration")) a->SetDuration(Duration(c));
          if (Is(c, "PROTECTED")) a->SetProtected(true);
          if (Is(c, "Code")) {
            CBasicIrCode code;
            // Only files before major version 4 put a count in front; for version 4 the text is
            // taken whole, so a first word that happens to equal the number of the others is kept.
            code.FromString(m_major < 4 ? WithoutWordCount(Bytes(c)) : Bytes(c));
            a->SetIrCode(code);
          }
          if (Is(c, "Name")) a->SetName(Str(c));
        }
        // The writer gives every code its four database names, empty for a
        // plain code; an empty name over an empty one changes nothing and
        // would only log the model's warning about names on a plain code.
        auto name = [&](const char* tag, std::string (IXmlIrCodeAction::*get)(),
                        void (IXmlIrCodeAction::*set)(std::string)) {
          const Node value = extra[tag];
          if (!value) return;
          std::string text = Bytes(value);
          // An empty text still goes through when the model holds a name, as it then clears
          // something.
          if (!text.empty() || !(a->*get)().empty()) (a->*set)(std::move(text));
        };
        name("Brand", &IXmlIrCodeAction::GetBrand, &IXmlIrCodeAction::SetBrand);
        name("Device", &IXmlIrCodeAction::GetDevice, &IXmlIrCodeAction::SetDevice);
        name("Model", &IXmlIrCodeAction::GetModel, &IXmlIrCodeAction::SetModel);
        name("Function", &IXmlIrCodeAction::GetFunction, &IXmlIrCodeAction::SetFunction);
        if (const Node v = extra["ProtectedCode"]) a->SetProtectedCode(Bytes(v));
        if (const Node v = extra["ReservedA"]) a->SetReservedA(Dec(v));
        if (const Node v = extra["ReservedB"]) a->SetReservedB(Dec(v));
      }
    } else if (Is(t, "JUMPALIAS") || Is(t, "KEYALIAS") || Is(t, "BUTTONALIAS")) {
      IXmlAliasAction* a = m_dm->AddAliasAction(id);
      if (!a) continue;
      auto extra = EditorData(t);
      // The element gives the kind, with "JUMPALIAS" as the remaining case; an "AliasType" in the
      // editor data overrides it.
      int kind = Is(t, "KEYALIAS") ? ALIAS_KEY : Is(t, "BUTTONALIAS") ? ALIAS_BUTTON : ALIAS_JUMP;
      if (extra.count("AliasType")) kind = Dec(extra["AliasType"]);
      a->SetAliasType(kind);
      for (Node c : Children(t)) {
        if (Is(c, "ModuleRef")) a->SetDeviceId(IdOf(c));
        if (Is(c, "PageRef")) a->SetPageId(IdOf(c));
        // The key is named by a number in the text, while the module, page and button are named by
        // the id attribute; hence Dec here and IdOf beside it.
        if (Is(c, "KeyId")) a->SetKeyId(Dec(c));
        if (Is(c, "ButtonRef")) a->SetButtonId(IdOf(c));
      }
    } else if (Is(t, "SPECIALACTION")) {
      if (IXmlSpecialAction* a = m_dm->AddSpecialAction(id)) a->SetSpecialType(Bytes(t));
    } else if (Is(t, "POWERSENSE")) {
      IXmlPowerSenseAction* a = m_dm->AddPowerSenseAction(id);
      if (!a) continue;
      for (Node c : Children(t)) {
        // "On" tests for state 1, the model's condition 0 ("On").
        if (Is(c, "Test"))
          for (Node k : Children(c)) {
            if (Is(k, "On")) a->SetCondition(0);
            if (Is(k, "Off")) a->SetCondition(1);
          }
        if (Is(c, "Port")) a->SetPort(PortOf(c, EXTENDERPORT_POWERSENSE));
        if (Is(c, "START")) a->SetEnd(0);
        if (Is(c, "END")) a->SetEnd(1);
      }
    }
  }
}

// Works in two passes over the children. The first finds the typed child, which creates the
// button, panel, status field or group; the second applies the alignment and system object that
// stand beside it. The second needs the record of the first, and the file may have the children in
// either order.
void CReader::ReadItem(Node n) {
  int id = IdOf(n);
  IXmlItem* item = nullptr;
  for (Node t : Children(n)) {
    auto extra = EditorData(t);
    // Alpha values stand apart from the colours, in a fixed order: text, background, pressed text,
    // pressed background. "255 128" makes the background 128 and leaves both pressed colours at
    // the 255 that Color gives.
    std::vector<int> alpha;
    if (extra.count("Alpha")) {
      std::string s = Utf8Text(extra["Alpha"]);
      for (const char* p = s.c_str(); *p;) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        // No number was found, so `p` would not move on; without this the loop would not end on
        // trailing blanks or other text.
        if (end == p) break;
        alpha.push_back(static_cast<int>(v & 255));
        p = end;
      }
    }
    auto withAlpha = [&](tagColor c, std::size_t i) {
      // A list that is too short, or missing, leaves the colour opaque.
      if (i < alpha.size()) c.alpha = alpha[i];
      return c;
    };
    if (Is(t, "BUTTON")) {
      IXmlButton* b = m_dm->AddButton(id);
      if (!b) continue;
      item = b;
      for (Node c : Children(t)) {
        if (Is(c, "Normal")) b->SetButtonType(BUTTON_NORMAL);
        if (Is(c, "Toggle")) b->SetButtonType(BUTTON_TOGGLE);
        if (Is(c, "Enumeration")) b->SetButtonType(BUTTON_ENUMERATION);
        // Left unset, as Two writes both before either is used.
        int x, y;
        if (Is(c, "Position")) Two(c, x, y), b->SetPosition(tagPosition(x, y));
        if (Is(c, "Dimension")) Two(c, x, y), b->SetDimension(tagDimension{x, y});
        if (Is(c, "TextColor")) b->SetTextColor(withAlpha(Color(c), 0));
        if (Is(c, "BGColor")) b->SetBackgroundColor(withAlpha(Color(c), 1));
        if (Is(c, "TextColorPressed")) b->SetTextColorPressed(withAlpha(Color(c), 2));
        if (Is(c, "BGColorPressed")) b->SetBackgroundColorPressed(withAlpha(Color(c), 3));
        if (Is(c, "Font")) b->SetFont(Font(c));
        if (Is(c, "BitmapNormal")) b->SetImageId(IdOf(c));
        if (Is(c, "BitmapPressed")) b->SetImagePressedId(IdOf(c));
        if (Is(c, "Label")) b->SetLabel(Str(c));
        if (Is(c, "UDP_FunctionID")) b->SetFunctionId(HexNum(c));
        if (Is(c, "ActionList")) b->SetActionList(IdOf(c));
        if (Is(c, "GID")) b->SetGid(tagGID{HexNum(c)});
        // Script names are escaped in the file and the script itself is not, so the two are read
        // by different helpers.
        if (Is(c, "ScriptName")) b->SetTaviroScriptName(Unescaped(c));
        if (Is(c, "Script")) b->SetTaviroScript(Bytes(c));
        if (Is(c, "ActiveScript")) b->SetActiveTaviroScript(true);
      }
      if (extra.count("ActionType")) b->SetActionType(Dec(extra["ActionType"]));
    } else if (Is(t, "PANEL")) {
      IXmlPanel* b = m_dm->AddPanel(id);
      if (!b) continue;
      item = b;
      for (Node c : Children(t)) {
        int x, y;
        if (Is(c, "Position")) Two(c, x, y), b->SetPosition(tagPosition(x, y));
        if (Is(c, "Dimension")) Two(c, x, y), b->SetDimension(tagDimension{x, y});
        if (Is(c, "TextColor")) b->SetTextColor(withAlpha(Color(c), 0));
        if (Is(c, "BGColor")) b->SetBackgroundColor(withAlpha(Color(c), 1));
        if (Is(c, "Font")) b->SetFont(Font(c));
        if (Is(c, "Bitmap")) b->SetImageId(IdOf(c));
        if (Is(c, "Label")) b->SetLabel(Str(c));
        if (Is(c, "GID")) b->SetGid(tagGID{HexNum(c)});
        if (Is(c, "NoFill")) b->SetNoFill(true);
        if (Is(c, "ScriptName")) b->SetTaviroScript(Unescaped(c));
      }
    } else if (Is(t, "STATUSFIELD")) {
      IXmlStatusField* b = m_dm->AddStatusField(id);
      if (!b) continue;
      item = b;
      for (Node c : Children(t)) {
        // The element's name is the type: its position in kStatusNames goes to the model. The
        // other children match no entry.
        for (int k = 0; k < static_cast<int>(std::size(kStatusNames)); ++k)
          if (Is(c, kStatusNames[k])) b->SetStatusFieldType(k);
        int x, y;
        if (Is(c, "Position")) Two(c, x, y), b->SetPosition(tagPosition(x, y));
        if (Is(c, "Dimension")) Two(c, x, y), b->SetDimension(tagDimension{x, y});
        if (Is(c, "TextColor")) b->SetTextColor(withAlpha(Color(c), 0));
        if (Is(c, "BGColor")) b->SetBackgroundColor(withAlpha(Color(c), 1));
        if (Is(c, "Font")) b->SetFont(Font(c));
        // Adds rather than sets: each "Bitmap" element of a status field gives one more image, in
        // document order.
        if (Is(c, "Bitmap")) b->AddImage(IdOf(c));
        if (Is(c, "GID")) b->SetGid(tagGID{HexNum(c)});
      }
      if (extra.count("FormatString")) b->SetFormatString(Bytes(extra["FormatString"]));
    } else if (Is(t, "FRAME")) {
      IXmlGroup* g = m_dm->AddGroup(id);
      if (!g) continue;
      item = g;
      // Members are passed as ids. Check has already made sure that no item is in two groups and
      // that no group contains itself.
      for (Node c : Children(t))
        if (Is(c, "Item")) g->AddItem(IdOf(c));
    }
  }
  // The wrapper's own children apply to the record its typed child made.
  if (!item) return;
  for (Node c : Children(n)) {
    if (Is(c, "TextAlignment")) {
      std::string t = Utf8Text(c);
      char h[16] = {0}, v[16] = {0};
      // The widths of 15 leave room for the terminator in the arrays of 16. A missing word leaves
      // its array empty.
      std::sscanf(t.c_str(), "%15s %15s", h, v);
      tagTextAlignment a;
      // Only the first letter counts, in upper case: "L" gives 0, "R" gives 2, anything else,
      // empty included, is centred with 1. The vertical word follows the same scheme with "T" and
      // "B", so "Left Bottom" becomes 0 and 2.
      a.horizontal = h[0] == 'L' ? 0 : h[0] == 'R' ? 2 : 1;
      a.vertical = v[0] == 'T' ? 0 : v[0] == 'B' ? 2 : 1;
      item->SetTextAlignment(a);
    }
    // A word that is not in the table clears the object to SYSTEM_OBJECT_NONE instead of failing
    // the read.
    if (Is(c, "SystemObject")) item->SetSystemObject(SystemObjectFromName(Utf8Text(c)));
  }
}

void CReader::ReadKey(Node n) {
  IXmlKey* k = m_dm->AddKey(IdOf(n));
  if (!k) return;
  auto extra = EditorData(n);
  // The file states only the exception, "NoPunchThrough". The value is gathered here and set after
  // the loop, so a key without that element is set to true explicitly.
  bool punchThrough = true;
  for (Node c : Children(n)) {
    bool firm = Is(c, "FIRMKEY");
    if (firm || Is(c, "HARDKEY")) {
      // The kind goes to the model before the label, because whether a key takes a label depends
      // on its kind.
      k->SetKeyKind(firm ? KEY_FIRMKEY : KEY_HARDKEY);
      for (Node v : Children(c)) {
        if (Is(v, "Label")) k->SetLabel(Str(v));
        if (Is(v, "KeyActionList")) k->SetActionList(IdOf(v));
        if (Is(v, "GID")) k->SetGid(tagGID{HexNum(v)});
        if (Is(v, "Script")) k->SetTaviroScript(Bytes(v));
        if (Is(v, "ActiveScript")) k->SetActiveTaviroScript(true);
      }
    }
    if (Is(c, "KeyID")) k->SetKeyId(Dec(c));
    if (Is(c, "NoPunchThrough")) punchThrough = false;
    if (Is(c, "UDP_FunctionID")) k->SetFunctionId(HexNum(c));
  }
  k->SetPunchThrough(punchThrough);
  if (extra.count("ActionType")) k->SetActionType(Dec(extra["ActionType"]));
  // Files of earlier versions carry an empty label for every hard key; a hard
  // key has none, so only a real text is passed on (and refused there).
  if (extra.count("Label")) {
    std::string label = Bytes(extra["Label"]);
    if (!label.empty()) k->SetLabel(label);
  }
}

// Items are added in document order and named by id, as is the next page, so a page may point to
// one that is read after it.
void CReader::ReadPage(Node n) {
  IXmlPage* p = m_dm->AddPage(IdOf(n));
  if (!p) return;
  for (Node c : Children(n)) {
    if (Is(c, "Hidden")) p->SetHidden(IsTrue(c));
    if (Is(c, "Name")) p->SetLabel(Str(c));
    if (Is(c, "Item")) p->AddItem(IdOf(c));
    if (Is(c, "Next")) p->SetNextPageId(IdOf(c));
    if (Is(c, "ScriptName")) p->SetTaviroScriptName(Unescaped(c));
    if (Is(c, "Script")) p->SetTaviroScript(Bytes(c));
    if (Is(c, "RepeatScript")) p->SetRepeatScript(Dec(c));
  }
}

void CReader::ReadModule(Node n) {
  IXmlDevice* d = m_dm->AddDevice(IdOf(n));
  if (!d) return;
  auto extra = EditorData(n);
  // Found before the loop for the same reason as in ReadAction: "Port" gives only a number. A
  // module's port is infrared unless the editor data says otherwise.
  int portKind = extra.count("PortKind") ? Dec(extra["PortKind"]) : EXTENDERPORT_IR;
  tagNetworkAddress address;
  bool hasAddress = false;
  // -1 stands for "the file names no type"; the device's type is then left as it is. Type, media
  // type, zone and address are gathered first, as the editor data may still replace them.
  int type = -1;
  int mediaType = -1;
  // An optional and not -1 as above, because any whole number is a possible zone.
  std::optional<int> outputZone;
  for (Node c : Children(n)) {
    if (Is(c, "Hidden")) d->SetHidden(IsTrue(c));
    if (Is(c, "Name")) d->SetLabel(Str(c));
    if (Is(c, "FirstPage")) d->SetFirstPageId(IdOf(c));
    if (Is(c, "Key")) d->AddKey(IdOf(c));
    if (Is(c, "Next")) d->SetNextDeviceId(IdOf(c));
    if (Is(c, "Extender")) d->SetExtenderId(IdOf(c));
    // The previous generation links a module's database ids directly.
    if (Is(c, "ModuleExtData")) d->SetExtendedData(IdOf(c));
    if (Is(c, "Port")) d->SetPort(PortOf(c, portKind));
    if (Is(c, "ScriptName")) d->SetTaviroScriptName(Unescaped(c));
    if (Is(c, "Script")) d->SetTaviroScript(Bytes(c));
    if (Is(c, "Type"))
      for (Node t : Children(c)) {
        if (Is(t, "Lutron")) type = DEVICETYPE_LUTRON;
        if (Is(t, "Escient")) type = DEVICETYPE_ESCIENT;
        if (Is(t, "IMerge")) type = 5;
        if (Is(t, "WMCEPC")) type = 6;
        for (Node v : Children(t)) {
          if (Is(v, "IPAddress")) {
            // Starts from an empty record, so that the last address given counts alone and nothing
            // of an earlier host name or number stays in it.
            address = tagNetworkAddress();
            address.kind = NETWORKADDRESS_IP;
            address.address = IpOf(Utf8Text(v));
            hasAddress = true;
          }
          // A server named by its host name.
          if (Is(v, "ServerName")) {
            address = tagNetworkAddress();
            address.kind = NETWORKADDRESS_HOSTNAME;
            address.hostName = Unescaped(v);
            hasAddress = true;
          }
          if (Is(v, "MediaType") && Is(t, "Escient")) mediaType = MediaTypeFromName(Utf8Text(v));
          if (Is(v, "OutputZone") && Is(t, "IMerge")) {
            const std::string zone = Unescaped(v);
            char* end = nullptr;
            const long value = std::strtol(zone.c_str(), &end, 10);
            // Taken only if the text starts with a number that fits an int: "2" gives 2, while an
            // empty text or a word leaves the zone unset.
            if (end != zone.c_str() && value >= INT32_MIN && value <= INT32_MAX)
              outputZone = static_cast<int>(value);
          }
        }
      }
  }
  // The number in the editor data has the last word over the type the element names suggest, and
  // can state types that have no element.
  if (extra.count("DeviceType")) type = Dec(extra["DeviceType"]);
  // The system and home types are given after resolution, which also types
  // their pages (system, DOT and POT pages by position).
  if (type >= 0 && type != DEVICETYPE_SYSTEM && type != DEVICETYPE_HOME) d->SetDeviceType(type);
  // Scenes after the type: re-typing to Lutron gives the default scenes,
  // which the file's own then replace.
  for (Node c : Children(n))
    if (Is(c, "Type"))
      for (Node t : Children(c))
        if (Is(t, "Lutron"))
          for (Node s : Children(t))
            if (Is(s, "Scene")) {
              // The element's id is the value of the scene, and its name is looked up among the
              // strings.
              tagLutronSceneData scene;
              scene.value = IdOf(s);
              for (Node v : Children(s))
                if (Is(v, "Name")) scene.name = Str(v);
              d->SetSceneData(scene);
            }
  // Set before the raw network values of the editor data below, which replace these when present.
  if (mediaType >= 0) d->SetNetworkValue1(mediaType);
  if (outputZone) d->SetNetworkValue2(*outputZone);
  if (extra.count("DatabaseBrand")) d->SetDatabaseBrand(Bytes(extra["DatabaseBrand"]));
  if (extra.count("DatabaseDeviceType"))
    d->SetDatabaseDeviceType(Bytes(extra["DatabaseDeviceType"]));
  if (extra.count("DatabaseModel")) d->SetDatabaseModel(Bytes(extra["DatabaseModel"]));
  if (extra.count("NetworkValue1")) d->SetNetworkValue1(Dec(extra["NetworkValue1"]));
  if (extra.count("NetworkValue2")) d->SetNetworkValue2(Dec(extra["NetworkValue2"]));
  if (extra.count("ExtendedData")) d->SetExtendedData(IdOf(extra["ExtendedData"]));
  if (extra.count("Template")) d->SetTemplate(IsTrue(extra["Template"]));
  // The kind is replaced, but host name and number only where the editor data has them; what is
  // missing keeps the value read from "Type".
  if (extra.count("AddressKind")) {
    address.kind = Dec(extra["AddressKind"]);
    if (extra.count("HostName")) address.hostName = Bytes(extra["HostName"]);
    if (extra.count("Address")) address.address = IpOf(Utf8Text(extra["Address"]));
    hasAddress = true;
  }
  if (hasAddress) d->SetNetworkAddress(address);
}

// Settings are grouped in records on the model's side. Each record is copied out, changed field by
// field and put back at the end, so a setting that the file leaves out keeps the value the model
// had.
void CReader::ReadSettings(Node n) {
  IXmlControlPanelSettings* s = m_dm->CreateControlPanelSettings();
  if (!s) return;
  tagTimeSettings time = s->GetTimeSettings();
  tagWifiSettings wifi = s->GetWifiSettings();
  tagBacklight lcd = s->GetDisplayBacklight();
  tagBacklight keys = s->GetKeysBacklight();
  tagPosition levels = s->GetLevelPair();
  // Words are matched without regard to case and blanks. An unknown word gives `fallback`, which
  // for levels is the present value and for modes and behaviours is 0.
  auto lookup = [](std::string (*list)(int), Node c, int fallback) {
    int i = FindText(list, Bytes(c));
    return i >= 0 ? i : fallback;
  };
  for (Node c : Children(n)) {
    // Only the exact word "24H" gives 1. Daylight saving below works the other way round: only
    // "Off" gives 0.
    if (Is(c, "TimeFormat")) time.timeFormat = Utf8Text(c) == "24H" ? 1 : 0;
    if (Is(c, "TimeZone")) time.timeZone = Dec(c);
    if (Is(c, "DayLightSavingTime")) time.daylightSaving = Utf8Text(c) == "Off" ? 0 : 1;
    if (Is(c, "Language")) {
      static const char* kLanguages[] = {"English", "German", "French", "Dutch", "Spanish"};
      for (int i = 0; i < 5; ++i)
        if (strcasecmp(Utf8Text(c).c_str(), kLanguages[i]) == 0) s->SetLanguage(i);
    }
    // The compiler's "true" and "false"; projects saved before hold "On" and "Off".
    if (Is(c, "PickUpSensor")) {
      const std::string t = Utf8Text(c);
      // Any other text sets nothing, so the model's own value stays.
      if (t == "true" || t == "On") s->SetOnOffOption(true);
      if (t == "false" || t == "Off") s->SetOnOffOption(false);
    }
    if (Is(c, "AnimationMode")) s->SetAnimationMode(lookup(GetAnimationModeText, c, 0));
    // The pair holds two volumes: x is the general one and y that of the buttons.
    if (Is(c, "GeneralVolume")) levels.x = lookup(GetOffOrLevelText, c, levels.x);
    if (Is(c, "ButtonVolume")) levels.y = lookup(GetOffOrLevelText, c, levels.y);
    if (Is(c, "LCDTimeOut")) lcd.timeOut = Dec(c);
    if (Is(c, "LCDBacklightBrightness")) lcd.level = lookup(GetLevelText, c, lcd.level);
    if (Is(c, "KeyBacklightTimeOut")) keys.timeOut = Dec(c);
    if (Is(c, "KeyBacklightBrightness")) keys.level = lookup(GetLevelText, c, keys.level);
    if (Is(c, "FirmKeysBehaviour")) s->SetKeysBehaviour1(lookup(GetKeysBehaviourText, c, 0));
    if (Is(c, "CursorKeysBehaviour")) s->SetKeysBehaviour2(lookup(GetKeysBehaviourText, c, 0));
    int x, y;
    if (Is(c, "UserAreaTop")) Two(c, x, y), s->SetUserAreaTopLeft(tagPosition(x, y));
    if (Is(c, "UserAreaBottom")) Two(c, x, y), s->SetUserAreaBottomRight(tagPosition(x, y));
    if (Is(c, "ProjectName")) s->SetText(Unescaped(c).c_str());
    if (Is(c, "WiFi-Settings"))
      for (Node w : Children(c)) {
        if (Is(w, "TimeOut")) wifi.timeOutIndex = WifiTimeOutIndex(Dec(w));
        if (Is(w, "SSID")) wifi.networkName = Unescaped(w);
        if (Is(w, "Channel")) wifi.channel = Dec(w);
        if (Is(w, "Mode")) wifi.mode = strcasecmp(Utf8Text(w).c_str(), "Managed") == 0 ? 1 : 0;
        if (Is(w, "Encryption")) {
          static const char* kEnc[] = {"OFF", "WEP64", "WEP128", "WPA"};
          for (int i = 0; i < 4; ++i)
            if (strcasecmp(Utf8Text(w).c_str(), kEnc[i]) == 0) wifi.encryption = i;
        }
        // The element name also tells the format of the key: 0 for "HexKey", 1 for "PassPhrase".
        // If a file has both, the last one counts.
        if (Is(w, "HexKey")) wifi.passPhrase = Unescaped(w), wifi.keyFormat = 0;
        if (Is(w, "PassPhrase")) wifi.passPhrase = Unescaped(w), wifi.keyFormat = 1;
        if (Is(w, "IPConfiguration"))
          for (Node k : Children(w)) {
            // "DHCP" and "FixedIP" exclude each other in the model; the later element sets the
            // mode.
            if (Is(k, "DHCP")) wifi.addressMode = 1;
            if (Is(k, "FixedIP")) {
              wifi.addressMode = 0;
              for (Node f : Children(k)) {
                if (Is(f, "Address")) wifi.fixedIp.ipAddress = IpOf(Utf8Text(f));
                if (Is(f, "NetMask")) wifi.fixedIp.netMask = IpOf(Utf8Text(f));
                if (Is(f, "Gateway")) wifi.fixedIp.gateway = IpOf(Utf8Text(f));
                if (Is(f, "DNS")) wifi.fixedIp.dnsServer = IpOf(Utf8Text(f));
              }
            }
          }
      }
  }
  auto extra = EditorData(n);
  if (extra.count("Values")) {
    int v[13] = {0};
    // All or nothing: the thirteen numbers are used only when every one can be read, so a cut-off
    // list cannot mix with the words read above. When it is complete it replaces them, as it holds
    // the model's own indexes.
    if (std::sscanf(Utf8Text(extra["Values"]).c_str(), "%d %d %d %d %d %d %d %d %d %d %d %d %d",
                    &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                    &v[11], &v[12]) == 13) {
      time.timeFormat = v[0];
      s->SetLanguage(v[1]);
      s->SetAnimationMode(v[2]);
      levels = tagPosition(v[3], v[4]);
      lcd.level = v[5];
      keys.level = v[6];
      s->SetKeysBehaviour1(v[7]);
      s->SetKeysBehaviour2(v[8]);
      wifi.mode = v[9];
      wifi.encryption = v[10];
      wifi.keyFormat = v[11];
      wifi.addressMode = v[12];
    }
  }
  if (extra.count("FixedIP")) {
    char a[4][32] = {};
    // Again only a complete set of four is used, in the order address, mask, gateway, name server.
    // The width of 31 fits the buffers of 32. The address mode is not changed here.
    if (std::sscanf(Utf8Text(extra["FixedIP"]).c_str(), "%31s %31s %31s %31s", a[0], a[1], a[2],
                    a[3]) == 4) {
      wifi.fixedIp.ipAddress = IpOf(a[0]);
      wifi.fixedIp.netMask = IpOf(a[1]);
      wifi.fixedIp.gateway = IpOf(a[2]);
      wifi.fixedIp.dnsServer = IpOf(a[3]);
    }
  }
  // Only now do the gathered records reach the model; a return placed before this point would lose
  // them.
  s->SetTimeSettings(time);
  s->SetWifiSettings(wifi);
  s->SetDisplayBacklight(lcd);
  s->SetKeysBacklight(keys);
  s->SetLevelPair(levels);
}

// Names the system, home and first device by id. Run reads the roots last, when the modules with
// those ids have been added.
void CReader::ReadRoot(Node n) {
  for (Node c : Children(n)) {
    if (Is(c, "UserCF"))
      for (Node r : Children(c)) {
        if (Is(r, "SystemModule")) m_dm->SetSystemDevice(IdOf(r));
        if (Is(r, "Home")) m_dm->SetHomeDevice(IdOf(r));
        if (Is(r, "Device")) m_dm->SetFirstDeviceId(IdOf(r));
      }
    if (Is(c, "ControlPanelSettings")) ReadSettings(c);
  }
  auto extra = EditorData(n);
  if (extra.count("Name")) m_dm->SetName(Unescaped(extra["Name"]).c_str());
}

// Checks first, then prepares the string table, then builds. The order of the lists follows the
// references: images, extenders and module data, the actions and their lists, then items, keys,
// pages, modules and finally the roots. Str may not be used before the table is ready.
bool CReader::Run(Node root) {
  m_root = root;
  if (!Check()) return false;
  // Costs no further walk: Check has gathered these lists already, and All gives them back.
  tagXmlCounts counts;
  counts.devices = static_cast<int>(All("Modules", "MODULE").size());
  counts.pages = static_cast<int>(All("Pages", "PAGE").size());
  counts.items = static_cast<int>(All("Items", "ITEM").size());
  counts.keys = static_cast<int>(All("Keys", "KEY").size());
  counts.actionLists = static_cast<int>(All("ActionLists", "ACTIONLIST").size());
  counts.actions = static_cast<int>(All("Actions", "ACTION").size());
  m_dm->ExpectCounts(counts);
  // The last "Value" of the last "STRING" of an id wins.
  const std::vector<Node>& strings = All("Strings", "STRING");
  m_strings.reserve(strings.size());
  for (Node s : strings) {
    Node value = nullptr;
    for (Node v : Children(s))
      if (Is(v, "Value")) value = v;
    // A string without a "Value" is left out, and Str then gives an empty text for its id. It also
    // does not displace an earlier string of the same id.
    if (value) m_strings.emplace_back(IdOf(s), value);
  }
  // A written file lists them in id order already.
  const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
  // The sort has to be stable: it keeps strings of one id in document order, and the step below
  // relies on finding the last one at the end of its run.
  if (!std::is_sorted(m_strings.begin(), m_strings.end(), byId))
    std::stable_sort(m_strings.begin(), m_strings.end(), byId);
  // Of a run of one id, the last in document order stays.
  auto kept = m_strings.begin();
  // Closes the gaps in place, with `kept` behind the last entry that stays. For the ids 1, 2, 2, 3
  // the second 2 overwrites the first and 3 moves up, which leaves three entries.
  for (auto it = m_strings.begin(); it != m_strings.end(); ++it) {
    if (kept != m_strings.begin() && std::prev(kept)->first == it->first)
      *std::prev(kept) = *it;
    else
      *kept++ = *it;
  }
  m_strings.erase(kept, m_strings.end());
  m_dm->SetStatus(10, "Reading");
  for (Node n : All("Bitmaps", "BITMAP")) ReadBitmap(n);
  for (Node n : All("Extenders", "EXTENDER")) ReadExtender(n);
  for (Node n : All("ModuleExtDatas", "MODULEEXTDATA")) ReadExtData(n);
  m_dm->SetStatus(20, "Reading");
  for (Node n : All("Actions", "ACTION")) ReadAction(n);
  for (Node n : All("ActionLists", "ACTIONLIST"))
    if (IXmlActionList* l = m_dm->AddActionList(IdOf(n))) {
      // Counted first, because the model is told the number of actions before the first is added.
      int count = 0;
      for (Node c : Children(n)) count += Is(c, "Action") ? 1 : 0;
      l->ExpectActions(count);
      for (Node c : Children(n))
        if (Is(c, "Action")) l->AddAction(IdOf(c));
    }
  m_dm->SetStatus(40, "Reading");
  for (Node n : All("Items", "ITEM")) ReadItem(n);
  m_dm->SetStatus(70, "Reading");
  for (Node n : All("Keys", "KEY")) ReadKey(n);
  for (Node n : All("Pages", "PAGE")) ReadPage(n);
  for (Node n : All("Modules", "MODULE")) ReadModule(n);
  for (Node n : All("Roots", "ROOT")) ReadRoot(n);
  m_dm->SetStatus(100, "Reading");
  return true;
}

}  // namespace

// Refuses in order of cost: no model, no file, a document that does not parse, a wrong root
// element. The builder is not called before all of these and the reader's own checks are passed.
bool ReadConfiguration(const std::string& path, IXmlDataManager* manager, int major,
                       std::string& error, CXmlTree* parsed) {
  if (!manager) {
    error = "No configuration to read into";
    return false;
  }
  // A tree parsed ahead stands for the file, which need not be there now.
  std::error_code ec;
  if (!parsed && !std::filesystem::is_regular_file(path, ec)) {
    error = "Cannot open " + path;
    return false;
  }
  // Stays empty when a tree was handed in. It is declared outside the branch because the reader's
  // nodes point into it until Run returns.
  CXmlTree own;
  CXmlTree& tree = parsed ? *parsed : own;
  if (!parsed && !tree.Parse(path, error)) return false;
  Node root = tree.Root();
  // An absent root is refused here as well, since Is gives false for a null node.
  if (!Is(root, "ConfigurationFile")) {
    error = "The root element of " + path + " is not \"ConfigurationFile\"";
    return false;
  }
  // Fail leaves a text alone that is already in `error`, so callers have to pass it empty, as
  // CMarkweaveParser::Read does.
  CReader r(manager, error, major);
  return r.Run(root);
}

}  // namespace markweave
