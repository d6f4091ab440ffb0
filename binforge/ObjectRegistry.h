// The record registry of one compile: finds or creates records by kind and id,
// keeps the compile's error text and stops the parse when an error is recorded.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Elements.h"
#include "Records.h"

namespace binforge {

enum class Kind {
  Module,
  Page,
  Item,
  Key,
  Text,
  Image,
  ActionList,
  Action,
  ModuleExtData,
  Extender,
  Count
};

// How a record type of a typed kind (items, keys, actions) is made. Types that
// make the same class share a classId, so a reference's guess and the definition
// can be told apart when they need different classes.
struct TypedClass {
  uint16_t type;
  int classId;
  std::function<std::unique_ptr<CFObject>()> make;
  const char* creationMessage;  // "Creation of ... with id = %d failed.\n"
};

class ObjectRegistry {
 public:
  // progress: where the compile's progress is published for other threads.
  explicit ObjectRegistry(std::atomic<int>* progress = nullptr);
  ~ObjectRegistry();
  ObjectRegistry(const ObjectRegistry&) = delete;
  ObjectRegistry& operator=(const ObjectRegistry&) = delete;

  Root& GetRoot();
  Settings& GetSettings() { return *GetRoot().settings; }

  Module* GetOrCreateModule(uint32_t id, bool define);
  Page* GetOrCreatePage(uint32_t id, bool define);
  String* GetOrCreateString(uint32_t id, bool define);
  String* GetOrCreateLabel(uint32_t id, bool define);
  ModuleExtData* GetOrCreateModuleExtData(uint32_t id, bool define);
  ActionList* GetOrCreateActionList(uint32_t id, bool define);
  Bitmap* GetOrCreateBitmap(uint32_t id, bool define);
  Extender* GetOrCreateExtender(uint32_t id, bool define);

  // One sound record per sound file, however many actions play it.
  SoundElement* GetSound(const std::string& path);
  // Folder whose "Sounds" folder holds the sound files (the program folder).
  void SetProgramFolder(std::filesystem::path p) { programFolder_ = std::move(p); }
  const std::filesystem::path& GetProgramFolder() const { return programFolder_; }

  // Converts images on their first visit; none leaves them without data.
  void SetImageLoader(ImageLoader* l) { imageLoader_ = l; }
  ImageLoader* GetImageLoader() const { return imageLoader_; }
  // Counts a converted image and moves the progress from 10 towards 100.
  void ImageConverted();

  // Typed kinds: the type selects the class among the ones registered for the kind.
  void RegisterClass(Kind kind, TypedClass cls);
  CFObject* GetOrCreateTyped(Kind kind, uint32_t id, uint16_t type, bool define);
  // Find only; a missing id is an error.
  CFObject* GetItem(uint32_t id);
  CFObject* GetKey(uint32_t id);
  CFObject* GetAction(uint32_t id);

  // Records of a kind in listing order: ascending ((id >> 4) % 257), and inside one
  // such group the most recently created first.
  std::vector<CFObject*> List(Kind kind) const;
  size_t Count(Kind kind) const { return maps_[static_cast<size_t>(kind)].size(); }

  void SetFontMapping(FontMapping m) { fontMapping_ = std::move(m); }
  const FontMapping& GetFontMapping() const { return fontMapping_; }

  // Folder of the XML file: relative file names in the document resolve against it.
  void SetBaseFolder(std::filesystem::path p) { baseFolder_ = std::move(p); }
  const std::filesystem::path& GetBaseFolder() const { return baseFolder_; }

  void SetDumpFlag(bool f) { dump_ = f; }
  bool GetDumpFlag() const { return dump_; }

  // Called when an error is recorded, so that the reader stops.
  void SetStopHandler(std::function<void()> stop) { stop_ = std::move(stop); }
  void RecordError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // What the binary leaves out (a picture that cannot be converted, an IR
  // code without a signal): the compile goes on, the caller is told.
  void NoteOmission(std::string line) { omissions_.push_back(std::move(line)); }
  const std::vector<std::string>& GetOmissions() const { return omissions_; }
  bool HasError() const { return !error_.empty(); }
  const std::string& GetErrorText() const { return error_; }

  void SetProgress(int p);
  int GetProgress() const { return progress_; }

  // A Next chain of modules or pages that comes back on itself is an error.
  bool CheckChains();

 private:
  // Sixteen bytes: a large configuration holds hundreds of thousands.
  struct Entry {
    std::unique_ptr<CFObject> record;
    uint32_t id = 0;
    bool defined = false;
    int16_t classId = -1;  // a few classes per kind
  };
  // The records of one kind in creation order, found by id (hundreds of
  // thousands of records: no node per record). Documents number their records
  // from 1 upwards, so small ids index an array directly; the others go through
  // an open addressing table.
  class Table {
   public:
    Entry* Find(uint32_t id);
    // The new entry; the id must not be in the table.
    Entry& Add(Entry e);
    size_t size() const { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }

   private:
    struct Slot {
      uint32_t id;
      uint32_t index;  // entry index + 1, 0 when free
    };
    size_t SlotOf(uint32_t id) const;
    void Grow();
    std::vector<Entry> entries_;
    std::vector<uint32_t> dense_;  // by id: entry index + 1, 0 when none
    std::vector<Slot> slots_;      // a power of two in size, at most half full
    size_t hashed_ = 0;
  };

  template <typename T>
  T* GetOrCreatePlain(Kind kind, uint32_t id, bool define, uint16_t type, const char* again);
  Table& MapOf(Kind k) { return maps_[static_cast<size_t>(k)]; }
  CFObject* Find(Kind kind, uint32_t id, const char* message);

  Table maps_[static_cast<size_t>(Kind::Count)];
  std::vector<TypedClass> classes_[static_cast<size_t>(Kind::Count)];
  std::unique_ptr<Root> root_;
  FontMapping fontMapping_;
  std::filesystem::path baseFolder_;
  std::filesystem::path programFolder_;
  std::unordered_map<std::string, std::unique_ptr<SoundElement>> sounds_;
  ImageLoader* imageLoader_ = nullptr;
  size_t convertedImages_ = 0;
  bool dump_ = false;
  std::string error_;
  std::vector<std::string> omissions_;
  std::function<void()> stop_;
  int progress_ = 0;
  std::atomic<int>* publishedProgress_;
};

}  // namespace binforge
