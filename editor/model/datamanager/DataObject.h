// Bases of every configuration object, the two small containers the model
// keeps them in, and the substitution table used while elements are copied.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "ObjectPool.h"

class CDataManager;
class CDeviceElement;
class CPageElement;
class CItemElement;
class CKeyElement;
class CExtenderElement;
class CDataElement;
struct CDragPayload;

// Root of every builder/getter interface of the XML layer. Deleting through
// it deletes the whole object.
class IXmlInterface {
 public:
  virtual int GetId() = 0;
  virtual ~IXmlInterface() = default;
};

// Bumped by every change of a model list or of an element's deleted flag:
// visible-position caches are valid while it stays the same.
inline std::atomic<unsigned long> g_modelListVersion{0};
inline void BumpModelListVersion() { g_modelListVersion.fetch_add(1, std::memory_order_relaxed); }

// Typed, non-owning pointer array. Indexed access outside the range yields a
// null pointer rather than failing (or handing out a shared null slot that a
// caller could write through).
template <class T>
class CObjectCollection {
 public:
  explicit CObjectCollection(int growStep = 257) { m_items.reserve(growStep > 0 ? 0 : 0); }

  int GetSize() const { return static_cast<int>(m_items.size()); }
  bool IsEmpty() const { return m_items.empty(); }
  T* GetAt(int index) const {
    if (index < 0 || index >= GetSize()) return nullptr;
    return m_items[static_cast<std::size_t>(index)];
  }
  T* operator[](int index) const { return GetAt(index); }
  void SetAt(int index, T* item) {
    BumpModelListVersion();
    if (index >= 0 && index < GetSize()) m_items[static_cast<std::size_t>(index)] = item;
  }
  int Add(T* item) {
    BumpModelListVersion();
    m_items.push_back(item);
    return GetSize() - 1;
  }
  void InsertAt(int index, T* item) {
    BumpModelListVersion();
    if (index < 0) index = 0;
    if (index > GetSize()) index = GetSize();
    m_items.insert(m_items.begin() + index, item);
  }
  void RemoveAt(int index) {
    BumpModelListVersion();
    if (index >= 0 && index < GetSize()) m_items.erase(m_items.begin() + index);
  }
  // Removes the first occurrence; returns whether one was found.
  bool Remove(const T* item) {
    int i = IndexOf(item);
    if (i < 0) return false;
    RemoveAt(i);
    return true;
  }
  int IndexOf(const T* item) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
      if (m_items[i] == item) return static_cast<int>(i);
    return -1;
  }
  void RemoveAll() {
    BumpModelListVersion();
    m_items.clear();
  }
  const std::vector<T*>& Items() const { return m_items; }
  typename std::vector<T*>::const_iterator begin() const { return m_items.begin(); }
  typename std::vector<T*>::const_iterator end() const { return m_items.end(); }

 private:
  std::vector<T*> m_items;
};

// Map from an XML id to an object of one kind. An object leaves the table
// by the XML id it carries (constant time: a large configuration destroys
// many objects, each of which leaves its table).
template <class T>
class CHashTable {
 public:
  T* Lookup(int key) const {
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : it->second;
  }
  bool Contains(int key) const { return m_map.count(key) != 0; }
  void SetAt(int key, T* value) { m_map[key] = value; }
  // Search by value: the first key whose value is the object, 0 when none.
  int FindKey(const T* value) const {
    for (const auto& [key, v] : m_map)
      if (v == value) return key;
    return 0;
  }
  bool RemoveKey(int key) { return m_map.erase(key) != 0; }
  // Removes the entry of the object under its key; nothing when the table
  // holds another object there (or none).
  void RemoveValue(const T* value, int key) {
    auto it = m_map.find(key);
    if (it != m_map.end() && it->second == value) m_map.erase(it);
  }
  int GetCount() const { return static_cast<int>(m_map.size()); }
  // Calls f(key, value) for every entry, in the order of EntriesUnordered;
  // f must leave the table alone.
  template <class F>
  void ForEachEntry(F&& f) const {
    for (const auto& [key, value] : m_map) f(key, value);
  }
  // Snapshot of the entries in no particular order.
  std::vector<std::pair<int, T*>> EntriesUnordered() const {
    return std::vector<std::pair<int, T*>>(m_map.begin(), m_map.end());
  }
  // Snapshot of the entries, ordered by XML id.
  std::vector<std::pair<int, T*>> Entries() const {
    std::vector<std::pair<int, T*>> out(m_map.begin(), m_map.end());
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
  }
  void RemoveAll() { m_map.clear(); }
  // Room for `count` entries in all, so that a read does not grow the table
  // step by step.
  void Reserve(std::size_t count) { m_map.reserve(count); }

 private:
  std::unordered_map<int, T*> m_map;
};

// Records, while elements are copied together, which copy replaced which
// original, so that references among the copies can be pointed at copies.
class CSubstitutionTable {
 public:
  void Add(const void* original, void* replica) { m_map[original] = replica; }
  template <class T>
  T* Lookup(const T* original) const {
    auto it = m_map.find(original);
    return it == m_map.end() ? nullptr : static_cast<T*>(it->second);
  }
  int GetCount() const { return static_cast<int>(m_map.size()); }

 private:
  std::unordered_map<const void*, void*> m_map;
};

// The index-th element not marked deleted. A writer walks the visible
// elements 0, 1, 2, ...: the cursor continues from the last answer instead of
// walking from the start each time, while no list or deleted flag changed.
class CVisibleCursor {
 public:
  template <class T>
  T* Get(const CObjectCollection<T>& list, int index) const {
    if (index < 0) return nullptr;
    unsigned long version = g_modelListVersion.load(std::memory_order_relaxed);
    int pos = 0, visible = 0;
    if (version == m_version && index >= m_index && m_index >= 0) {
      pos = m_pos;
      visible = m_index;
    }
    for (; pos < list.GetSize(); ++pos) {
      T* item = list.GetAt(pos);
      if (item->IsDeleted()) continue;
      if (visible == index) {
        m_version = version;
        m_index = index;
        m_pos = pos;
        return item;
      }
      ++visible;
    }
    return nullptr;
  }

 private:
  mutable unsigned long m_version = ~0ul;
  mutable int m_index = -1;
  mutable int m_pos = 0;
};

using CItemArray = std::vector<CItemElement*>;
using CKeyArray = std::vector<CKeyElement*>;

class CDataObject {
 public:
  explicit CDataObject(CDataManager* manager) : m_manager(manager) {}
  virtual ~CDataObject() = default;
  CDataObject(const CDataObject&) = delete;
  CDataObject& operator=(const CDataObject&) = delete;
  // Every configuration object lives in the model's pool; a delete through
  // any base gives back the size of the whole object.
  static void* operator new(std::size_t size) { return modelpool::Allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept { modelpool::Release(p, size); }

  int GetObjectId() const { return m_id; }
  virtual void SetId(const int& id) { m_id = id; }
  virtual void SetXmlId(const int& id) { m_xmlId = id; }
  virtual int GetXmlId() const { return m_xmlId; }
  virtual bool IsUsed() const { return m_used; }
  virtual CDataManager* GetDataManager() const { return m_manager; }
  virtual void PrepareSave() {}
  virtual std::string Dump();
  virtual void ResolveAfterLoad() = 0;

  void SetUsedFlag(bool used) { m_used = used; }

 protected:
  int m_id = 0;
  int m_xmlId = 0;
  bool m_used = false;
  CDataManager* m_manager = nullptr;
};

class CDataElement : public CDataObject {
 public:
  explicit CDataElement(CDataManager* manager) : CDataObject(manager) {}
  ~CDataElement() override;

  virtual void AddRef() {}
  virtual void Release() {}
  virtual int GetRefCount() const { return 0; }
  virtual bool IsReferenced() const { return false; }
  virtual void ReleaseReferences() {}
  virtual void RemoveForeignReferences() {}
  virtual void Substitute(CSubstitutionTable* /*table*/) {}
  virtual void OnExtenderRemoved(CExtenderElement* /*extender*/, CExtenderElement* /*replacement*/,
                                 bool /*replaced*/, bool /*typeChanged*/) {}
  virtual void OnElementsRemoved(CDeviceElement* /*device*/, CPageElement* /*page*/,
                                 CItemArray* /*items*/, CKeyArray* /*keys*/) {}
  virtual void SetSubstitutionTable(CSubstitutionTable* table) { m_substitution = table; }
  virtual void SetDeleted(bool deleted, bool /*notify*/) { StoreDeleted(deleted); }
  virtual bool IsDeleted() const { return m_deleted; }
  virtual void Compact() {}
  virtual int GetElementType() const = 0;
  virtual bool CanDrop(const CDragPayload* payload) const = 0;
  virtual bool CanPaste(int /*contentKind*/) const { return false; }
  std::string Dump() override;

  CSubstitutionTable* GetSubstitutionTable() const { return m_substitution; }

 protected:
  // Counted reference shared by the element kinds that are referenced.
  void CountedAddRef() { ++m_refCount; }
  void CountedRelease() {
    if (m_refCount > 0) --m_refCount;
  }
  void StoreDeleted(bool deleted) {
    if (deleted != m_deleted) BumpModelListVersion();
    m_deleted = deleted;
  }
  int m_refCount = 0;
  bool m_deleted = false;
  CSubstitutionTable* m_substitution = nullptr;
};

class CDataProperty : public CDataObject {
 public:
  explicit CDataProperty(CDataManager* manager) : CDataObject(manager) {}
};

// printf-style formatting into a std::string.
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* BoolText(bool value);
