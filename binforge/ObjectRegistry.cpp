/*
 * Owns the records of a compile and hands out one record per kind and id, whether a reference or
 * the definition comes first. The GetOrCreate calls look the id up in the table of its kind,
 * create the record if it is new, and use the defined flag to refuse a second definition. Errors
 * go through RecordError, which keeps the latest text and calls the stop hook. List returns the
 * records in a fixed order, and CheckChains uses it to look for loops in the Next chains.
 */
#include "ObjectRegistry.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <unordered_set>

namespace binforge {

namespace {

// Printf formats for one kind. again and missing take the id, unknown takes the type, and mismatch
// takes the id and then the type; a changed text must keep these arguments.
struct TypedWords {
  const char* again;
  const char* unknown;
  const char* mismatch;
  const char* missing;
};

TypedWords WordsOf(Kind kind) {
  switch (kind) {
    case Kind::Item:
      return {"Item with id = %d is initialized again.\n", "Unknown item type %d.\n",
              "Item with id = %d is defined as type %d, which does not fit the kind of item it "
              "was referred to as.\n",
              "Uninitialised item requested with id = %d.\n"};
    case Kind::Key:
      return {"Key with id = %d is initialized again.\n", "Unknown key type %d.\n",
              "Key with id = %d is defined as type %d, which does not fit the kind of key it was "
              "referred to as.\n",
              "Uninitialised key requested with ID %d.\n"};
    default:
      return {
          "Creation of action with id = %d failed, because there exist already an action "
          "with this id.\n",
          "Unknown action type %d.\n",
          "Action with id = %d is defined as type %d, which does not fit the kind of action "
          "it was referred to as.\n",
          "Uninitialised action requested with id = %d.\n"};
  }
}

}  // namespace

ObjectRegistry::ObjectRegistry(std::atomic<int>* progress) : publishedProgress_(progress) {
  SetProgress(0);
  RegisterElementClasses(*this);
}

ActionList* ObjectRegistry::GetOrCreateActionList(uint32_t id, bool define) {
  return GetOrCreatePlain<ActionList>(Kind::ActionList, id, define, TYPE_ACTIONLIST,
                                      "Actionlist with id = %d is initialized again.\n");
}

Bitmap* ObjectRegistry::GetOrCreateBitmap(uint32_t id, bool define) {
  return GetOrCreatePlain<Bitmap>(Kind::Image, id, define, 0,
                                  "Bitmap with id = %d is initialized again.\n");
}

Extender* ObjectRegistry::GetOrCreateExtender(uint32_t id, bool define) {
  return GetOrCreatePlain<Extender>(Kind::Extender, id, define, TYPE_EXTENDER,
                                    "Extender with id = %d is initialized again.\n");
}

// One element exists per path and is opened only when first asked for; later calls return the same
// one.
SoundElement* ObjectRegistry::GetSound(const std::string& path) {
  auto& slot = sounds_[path];
  if (!slot) {
    slot = std::make_unique<SoundElement>();
    slot->open(path);
  }
  return slot.get();
}

// Conversion fills the range from 10 to 100 percent. With 3 of 4 pictures done, 90 * 3 / 4 is 67
// in whole numbers, which gives 77. The min keeps repeated conversions from passing 100.
void ObjectRegistry::ImageConverted() {
  ++convertedImages_;
  const size_t total = Count(Kind::Image);
  if (total > 0) SetProgress(static_cast<int>(10 + 90 * std::min(convertedImages_, total) / total));
}

// Puts the shared value back to 0, so a reader outside does not keep seeing the progress of a
// finished compile.
ObjectRegistry::~ObjectRegistry() {
  if (publishedProgress_) publishedProgress_->store(0);
}

void ObjectRegistry::SetProgress(int p) {
  progress_ = p;
  if (publishedProgress_) publishedProgress_->store(p);
}

void ObjectRegistry::RecordError(const char* format, ...) {
  // Sized to the message: a long path must not cut off the message's end.
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring call below uses up args, so the second formatting needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The size passed includes the terminator, which lands on the string's own closing null.
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  error_ = std::move(text);
  // An error must never leave an empty text, even when formatting fails.
  if (error_.empty()) error_ = "Unknown error.\n";
  // Called last, so the hook can already read the new error text.
  if (stop_) stop_();
}

Root& ObjectRegistry::GetRoot() {
  if (!root_) {
    root_ = std::make_unique<Root>();
    root_->formatBytes[0] = 3;
    root_->formatBytes[1] = 0;
  }
  return *root_;
}

// Serves the kinds that have a single class. The cast relies on each kind being used with one T
// only. A second definition records an error but still returns the record, whereas
// GetOrCreateTyped returns null.
template <typename T>
T* ObjectRegistry::GetOrCreatePlain(Kind kind, uint32_t id, bool define, uint16_t type,
                                    const char* again) {
  Table& map = MapOf(kind);
  if (Entry* e = map.Find(id)) {
    auto* rec = static_cast<T*>(e->record.get());
    if (!define) return rec;
    if (e->defined) {
      RecordError(again, static_cast<int>(id));
      return rec;
    }
    e->defined = true;
    return rec;
  }
  auto rec = std::make_unique<T>();
  T* raw = rec.get();
  if (kind != Kind::ModuleExtData) {
    raw->typeCode = type;
    raw->setXmlId(static_cast<int32_t>(id));
  }
  // The -1 means no class id, since a plain kind has just one class.
  map.Add(Entry{std::move(rec), id, define, -1});
  return raw;
}

Module* ObjectRegistry::GetOrCreateModule(uint32_t id, bool define) {
  return GetOrCreatePlain<Module>(Kind::Module, id, define, TYPE_ACTIVITY,
                                  "Module with id = %d is initialized again.\n");
}

Page* ObjectRegistry::GetOrCreatePage(uint32_t id, bool define) {
  return GetOrCreatePlain<Page>(Kind::Page, id, define, TYPE_PAGE,
                                "Page with id = %d is initialized again.\n");
}

String* ObjectRegistry::GetOrCreateString(uint32_t id, bool define) {
  return GetOrCreatePlain<String>(Kind::Text, id, define, TYPE_STRING,
                                  "String with id = %d is initialized again.\n");
}

// Labels and strings share the Text table, so label 5 and string 5 are the same record; only the
// error message differs.
String* ObjectRegistry::GetOrCreateLabel(uint32_t id, bool define) {
  return GetOrCreatePlain<String>(Kind::Text, id, define, TYPE_STRING,
                                  "Label with id = %d is initialized again.\n");
}

ModuleExtData* ObjectRegistry::GetOrCreateModuleExtData(uint32_t id, bool define) {
  return GetOrCreatePlain<ModuleExtData>(Kind::ModuleExtData, id, define, 0,
                                         "Moduleextdata with id = %d is initialized again.\n");
}

void ObjectRegistry::RegisterClass(Kind kind, TypedClass cls) {
  classes_[static_cast<size_t>(kind)].push_back(std::move(cls));
}

// Serves the kinds whose type number selects the class. A reference to a known id returns the
// record without looking at the type; a definition must fit the class chosen when the record was
// created.
CFObject* ObjectRegistry::GetOrCreateTyped(Kind kind, uint32_t id, uint16_t type, bool define) {
  const TypedWords words = WordsOf(kind);
  const TypedClass* cls = nullptr;
  for (const TypedClass& c : classes_[static_cast<size_t>(kind)]) {
    // The search does not stop at a match, so the class registered last for a type wins.
    if (c.type == type) cls = &c;
  }
  Table& map = MapOf(kind);
  if (Entry* found = map.Find(id)) {
    Entry& e = *found;
    if (!define) return e.record.get();
    if (e.defined) {
      RecordError(words.again, static_cast<int>(id));
      return nullptr;
    }
    if (!cls) {
      RecordError(words.unknown, static_cast<int>(type));
      return nullptr;
    }
    // A reference guessed the class; a definition of another class would leave a
    // record whose layout does not match its type.
    if (cls->classId != e.classId) {
      RecordError(words.mismatch, static_cast<int>(id), static_cast<int>(type));
      return nullptr;
    }
    e.defined = true;
    // Types may share a class, so the definition's type replaces the one the reference had
    // assumed.
    e.record->typeCode = type;
    return e.record.get();
  }
  if (!cls) {
    RecordError(words.unknown, static_cast<int>(type));
    return nullptr;
  }
  std::unique_ptr<CFObject> rec = cls->make();
  if (!rec) {
    RecordError(cls->creationMessage, static_cast<int>(id));
    return nullptr;
  }
  CFObject* raw = rec.get();
  raw->typeCode = type;
  raw->setXmlId(static_cast<int32_t>(id));
  map.Add(Entry{std::move(rec), id, define, static_cast<int16_t>(cls->classId)});
  return raw;
}

// Looks up without creating. A record that so far exists only through a reference counts as found.
CFObject* ObjectRegistry::Find(Kind kind, uint32_t id, const char* message) {
  Entry* e = MapOf(kind).Find(id);
  if (!e) {
    RecordError(message, static_cast<int>(id));
    return nullptr;
  }
  return e->record.get();
}

CFObject* ObjectRegistry::GetItem(uint32_t id) {
  return Find(Kind::Item, id, WordsOf(Kind::Item).missing);
}
CFObject* ObjectRegistry::GetKey(uint32_t id) {
  return Find(Kind::Key, id, WordsOf(Kind::Key).missing);
}
CFObject* ObjectRegistry::GetAction(uint32_t id) {
  return Find(Kind::Action, id, WordsOf(Kind::Action).missing);
}

size_t ObjectRegistry::Table::SlotOf(uint32_t id) const {
  // Fibonacci hashing: ids are often dense runs, which this spreads evenly.
  const uint64_t h = uint64_t{id} * 0x9E3779B97F4A7C15ull;
  // The mask works only because the slot count is a power of two: it starts at 64 and doubles.
  return static_cast<size_t>(h >> 32) & (slots_.size() - 1);
}

// Stored indexes are one higher than the position, so 0 marks a free place. An id missing from the
// direct array is still looked up in the slots, as it may have been added before the array grew
// past it. The pointer returned holds only until the next Add, which may move the entries.
ObjectRegistry::Entry* ObjectRegistry::Table::Find(uint32_t id) {
  if (id < dense_.size() && dense_[id] != 0) return &entries_[dense_[id] - 1];
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = SlotOf(id);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    // A free slot ends the search. Add keeps at least half of them free, so the loop terminates.
    if (s.index == 0) return nullptr;
    if (s.id == id) return &entries_[s.index - 1];
  }
}

void ObjectRegistry::Table::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{0, 0});
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.index == 0) continue;
    size_t i = SlotOf(s.id);
    while (slots_[i].index != 0) i = (i + 1) & mask;
    // Each id is placed anew, because its slot depends on the table size.
    slots_[i] = s;
  }
}

// The caller must have checked that the id is new; duplicates are not looked for here.
ObjectRegistry::Entry& ObjectRegistry::Table::Add(Entry e) {
  const auto index = static_cast<uint32_t>(entries_.size() + 1);
  // The direct array grows while it stays within a few times the record count.
  const size_t denseLimit = std::max<size_t>(size_t{1} << 16, 4 * size_t{index});
  // Doubling avoids a resize for each id of a run: id 100 in an empty table makes 101 places, and
  // id 101 then makes 202.
  if (e.id >= dense_.size() && e.id < denseLimit)
    dense_.resize(std::min(denseLimit, std::max<size_t>(size_t{e.id} + 1, 2 * dense_.size())), 0);
  if (e.id < dense_.size()) {
    dense_[e.id] = index;
    entries_.push_back(std::move(e));
    return entries_.back();
  }
  // Grows before the table is more than half full: with 64 slots, the 33rd hashed id doubles it.
  if (2 * (hashed_ + 1) > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t i = SlotOf(e.id);
  while (slots_[i].index != 0) i = (i + 1) & mask;
  slots_[i] = Slot{e.id, index};
  ++hashed_;
  entries_.push_back(std::move(e));
  return entries_.back();
}

std::vector<CFObject*> ObjectRegistry::List(Kind kind) const {
  // Ascending (id >> 4) % 257, newest first inside a group: a counting sort over
  // the entries taken from the newest back.
  constexpr size_t kGroups = 257;
  const std::vector<Entry>& entries = maps_[static_cast<size_t>(kind)].entries();
  std::vector<size_t> start(kGroups + 1, 0);
  // Counts are stored one group further on, so that after the summing start[g] is the first output
  // place of group g. Ids 16, 32 and 17, added in that order, come out as 17, 16, 32.
  for (const Entry& e : entries) ++start[(e.id >> 4) % kGroups + 1];
  for (size_t g = 1; g <= kGroups; ++g) start[g] += start[g - 1];
  std::vector<CFObject*> out(entries.size());
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    out[start[(it->id >> 4) % kGroups]++] = it->record.get();
  return out;
}

namespace {

// Colours each record once: a walk that meets a record of its own path has found a loop.
template <typename T, typename Next>
const T* FindLoop(const std::vector<CFObject*>& records, Next next) {
  std::unordered_map<const T*, int> state;  // 1 on the current path, 2 done
  for (CFObject* r : records) {
    const auto* start = static_cast<const T*>(r);
    if (state[start] != 0) continue;
    std::vector<const T*> path;
    const T* cur = start;
    while (cur && state[cur] == 0) {
      state[cur] = 1;
      path.push_back(cur);
      cur = next(cur);
    }
    // Reaching a record marked 2 only means joining a chain already found to end. For A to B to C
    // and back to B, the result is B, where the loop closes.
    if (cur && state[cur] == 1) return cur;
    for (const T* p : path) state[p] = 2;
  }
  return nullptr;
}

// Walked in ascending id order, so the message names the same record every time.
std::vector<CFObject*> ById(std::vector<CFObject*> records) {
  std::sort(records.begin(), records.end(), [](const CFObject* a, const CFObject* b) {
    // Compared as unsigned, so ids above the int32_t range sort last rather than first.
    return static_cast<uint32_t>(a->getXmlId()) < static_cast<uint32_t>(b->getXmlId());
  });
  return records;
}

}  // namespace

// Must pass before any code follows the Next pointers to their end. Modules are checked before
// pages, and only the first loop found is reported.
bool ObjectRegistry::CheckChains() {
  if (const Module* m =
          FindLoop<Module>(ById(List(Kind::Module)), [](const Module* x) { return x->next; })) {
    RecordError("The Next chain of module with id = %d loops back on itself.\n",
                static_cast<int>(m->getXmlId()));
    return false;
  }
  if (const Page* p =
          FindLoop<Page>(ById(List(Kind::Page)), [](const Page* x) { return x->next; })) {
    RecordError("The Next chain of page with id = %d loops back on itself.\n",
                static_cast<int>(p->getXmlId()));
    return false;
  }
  return true;
}

}  // namespace binforge
