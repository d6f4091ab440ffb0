// The legacy file: header, loader and the version readers of its six layouts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QVFObjects.h"

namespace kdxport {

// Read-only view of a whole file; every access is checked against its length.
class CQVFSource {
 public:
  CQVFSource() = default;
  ~CQVFSource();
  CQVFSource(const CQVFSource&) = delete;
  CQVFSource& operator=(const CQVFSource&) = delete;
  bool Open(const std::string& path);
  // The system's reason why the last Open failed.
  std::string OpenFailure() const;
  void Close();
  uint64_t Length() const { return m_length; }
  // n bytes at offset, or null when they are not all inside the file.
  const uint8_t* At(uint64_t offset, size_t n) const;

 private:
  int m_fd = -1;
  void* m_map = nullptr;
  size_t m_length = 0;
  int m_openError = 0;
};

enum class CacheKind { Device, Panel, Button, IrCode, Bitmap };

// Everything one load builds. Devices are owned here; the cache holds one
// reference on every shared object so that jump and alias targets stay
// valid until the document is cleared.
class CQVFStore {
 public:
  CQVFStore() = default;
  ~CQVFStore();
  CQVFStore(const CQVFStore&) = delete;
  CQVFStore& operator=(const CQVFStore&) = delete;

  // Null when the offset holds nothing; kindMismatch tells that it holds a
  // record of another kind.
  void* Find(uint32_t offset, CacheKind kind, bool& kindMismatch) const;
  void Add(uint32_t offset, CacheKind kind, void* object);
  CQVFDevice* NewDevice();
  size_t DeviceCount() const { return m_devices.size(); }
  void Clear();

 private:
  struct Entry {
    CacheKind kind;
    void* object;
  };
  std::vector<std::unique_ptr<CQVFDevice>> m_devices;
  std::unordered_map<uint32_t, Entry> m_cache;
  std::vector<uint32_t> m_order;  // release order of cached objects
};

class CQVFLoader {
 public:
  CQVFLoader();
  ~CQVFLoader();
  bool OpenAndRead(const std::string& path);

  void StartList(int i);
  CQVFDevice* NextObject(int i);

  bool GetSettingsFlag(int i) const { return i >= 0 && i < 3 ? m_settings[static_cast<size_t>(i)] : false; }
  const std::string& GetName() const { return m_name; }
  uint32_t GetFormatWord() const { return m_formatWord; }
  uint8_t GetRfChannel() const { return m_rfChannel; }

  // Hands the built objects to the document.
  std::unique_ptr<CQVFStore> TakeStore();

  // Used by the readers.
  CQVFStore& Store() { return *m_store; }
  std::array<std::vector<CQVFDevice*>, 3> roots;
  std::array<bool, 3> m_settings{};
  uint8_t m_rfChannel = 0;
  std::string m_name;
  uint32_t m_formatWord = 0;

 private:
  std::unique_ptr<CQVFStore> m_store;
  std::array<size_t, 3> m_cursor{};
};

struct tagQVFLayout {
  int deviceSize;
  int keyCount;
  int labelCount;
  int labelOffsets[4];
  int labelSlots[4];
  int firstPanelOffset;
  int flagsOffset;
  int rfOffset;  // -1 for none
  bool plusFlag;
  int settingsSize;
  int channelOffset;  // -1 for none
  bool longFrame;
  bool longButton;
  bool irDatabase;
};

inline constexpr int kAbort = 5;

class CQVFReader {
 public:
  explicit CQVFReader(CQVFLoader* loader);
  virtual ~CQVFReader();
  bool Load(const std::string& path);

  virtual CQVFBitmap* ReadBitmap(uint32_t offset);
  virtual std::string ReadString(uint32_t offset);
  virtual CQVFAction* DecodeAction(const uint8_t* entry, CQVFActionList* list);
  virtual CQVFActionList* ReadActionList(uint32_t offset);
  virtual CQVFButton* ReadButton(uint32_t offset);
  virtual CQVFFrame* ReadFrame(uint32_t offset);
  virtual CQVFPanel* ReadPanel(uint32_t& offset);
  virtual CQVFDevice* ReadDevice(uint32_t& offset, bool building);
  virtual CQVFIrCode* ReadIrCode(uint32_t offset);
  virtual CQVFTimerAction* ReadTimer(uint32_t offset);
  virtual bool ReadSettings(uint32_t offset);

  int GetAbortState() const { return m_abort; }

 protected:
  CQVFReader(CQVFLoader* loader, const tagQVFLayout& layout);
  const tagQVFLayout& m_layout;

 private:
  friend struct ReadGuard;
  void Abort() { m_abort = kAbort; }
  bool ReadChildren(CQVFFrame* frame, uint64_t at, int count);
  tagJumpTarget PanelTarget(uint32_t value);

  int m_abort = 0;
  CQVFLoader* m_loader;
  CQVFSource m_file;
  int m_depth = 0;
  uint64_t m_budget = 0;
  std::unordered_set<uint32_t> m_activeFrames;
  std::unordered_set<uint32_t> m_activeTimers;
};

class CQVFReaderA01 : public CQVFReader {
 public:
  explicit CQVFReaderA01(CQVFLoader* loader);
};
class CQVFReaderB01 : public CQVFReader {
 public:
  explicit CQVFReaderB01(CQVFLoader* loader);
};
class CQVFReader60001 : public CQVFReader {
 public:
  explicit CQVFReader60001(CQVFLoader* loader);
};
class CQVFReader60201 : public CQVFReader {
 public:
  explicit CQVFReader60201(CQVFLoader* loader);
};
class CQVFReader60301 : public CQVFReader {
 public:
  explicit CQVFReader60301(CQVFLoader* loader);
};

// Nesting of record reads beyond this aborts the load: only a damaged file
// nests that deep, and the stack must not run out.
inline constexpr int kMaxReadDepth = 200;

}  // namespace kdxport
