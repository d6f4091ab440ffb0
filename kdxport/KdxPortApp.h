// Process-wide state of the translator library: job state, model table,
// XML id counter, colour tables, bitmap registry and font list.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kdxport {

class CQVFBitmap;

// Ids of the library's string table.
enum : int {
  IDS_LOAD_ERROR = 61488,
  IDS_OPEN_QVF = 61489,
  IDS_OPEN_XML = 61490,
  IDS_EMPTY_PATH = 61491,
  IDS_HEADER_SIZE = 61492,
  IDS_WRONG_VERSION = 61493,
  IDS_WRONG_MAGIC = 61494,
  IDS_READ_HEADER = 61495,
  IDS_NO_QVF_TYPE = 61496,
  IDS_WRONG_HEADER_SIZE = 61497,
  IDS_SUCCESS = 61498,
  IDS_CONVERSION_FAILED = 61499,
};

// Text of a string-table id; empty for an id the table does not hold.
std::string LoadString(int id);

struct tagQVFModel {
  const char* name;
  int32_t productId;
  bool colour;
  int32_t hardKeys;
  uint32_t extraValue;
  uint32_t formatWord;
  uint32_t fixedValue;
  int32_t panelHeight;
  bool inListJumps;
};

inline constexpr int kModelCount = 11;
extern const tagQVFModel g_qvfModels[kModelCount];

struct tagQVFFont {
  std::string face;
  int16_t size;
  uint8_t flag;
};

// Bitmap registry: every bitmap with at least one reference, mapped to the
// bitmap that replaces it after de-duplication. Walked in insertion order so
// that ids and file names come out the same on every run.
class CBitmapRegistry {
 public:
  void Insert(CQVFBitmap* bitmap);
  void Remove(CQVFBitmap* bitmap);
  bool Contains(const CQVFBitmap* bitmap) const;
  // The bitmap an entry maps to; null when the bitmap has no entry.
  CQVFBitmap* Lookup(const CQVFBitmap* bitmap) const;
  void SetMapping(const CQVFBitmap* bitmap, CQVFBitmap* target);
  // Entries in insertion order (keys only).
  std::vector<CQVFBitmap*> Entries() const;
  size_t Size() const { return m_index.size(); }
  void Clear();

 private:
  struct Entry {
    CQVFBitmap* key;
    CQVFBitmap* value;
  };
  std::vector<Entry> m_entries;  // key null for removed entries
  std::unordered_map<const CQVFBitmap*, size_t> m_index;
};

class CKdxPortApp {
 public:
  CKdxPortApp();
  ~CKdxPortApp();
  CKdxPortApp(const CKdxPortApp&) = delete;
  CKdxPortApp& operator=(const CKdxPortApp&) = delete;

  // Job state.
  void SetProgress(int32_t value);
  int32_t GetProgress() const { return m_progress.load(std::memory_order_relaxed); }
  // The texts are read by the caller's polling thread while a conversion
  // replaces them, so they are copied under a lock.
  void SetJobName(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_textLock);
    m_jobName = name;
  }
  std::string GetJobName() const {
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_jobName;
  }
  void SetLastErrorById(int id);
  void SetLastErrorText(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_textLock);
    m_lastError = text;
  }
  std::string GetLastErrorText() const {
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_lastError;
  }
  // Why the last conversion failed, in the system's words (file, reason).
  // Callers compare the last error text itself, so the detail is kept apart
  // for their message log; empty when no step knew more.
  void SetLastReason(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_textLock);
    m_lastReason = text;
  }
  std::string GetLastReason() const {
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_lastReason;
  }

  // Model table.
  bool SelectModelByFormat(uint32_t formatWord);
  bool IsKnownFormat(uint32_t formatWord) const;
  int GetFileModelIndex() const { return m_fileModel; }
  int GetCurrentModelIndex() const { return m_currentModel; }
  const tagQVFModel& FileModel() const { return g_qvfModels[m_fileModel]; }
  int32_t GetHardKeyCount() const { return FileModel().hardKeys; }
  int32_t GetPanelHeight() const { return FileModel().panelHeight; }
  bool IsColourModel() const { return FileModel().productId != 0 && FileModel().colour; }
  bool HasInListJumps() const { return FileModel().inListJumps; }
  int32_t GetProductId() const { return FileModel().productId; }
  uint32_t GetExtraValue() const { return FileModel().extraValue; }
  uint32_t GetFormatWord() const { return FileModel().formatWord; }
  uint32_t GetFixedValue() const { return FileModel().fixedValue; }

  // XML ids.
  int32_t TakeNextXmlId() { return m_nextXmlId++; }
  void ResetXmlIds() { m_nextXmlId = 1; }

  // Colour tables.
  const std::array<uint32_t, 216>& CubeColours() const { return m_cube; }
  const std::array<uint32_t, 4>& GreyValues() const { return m_greys; }

  CBitmapRegistry& Bitmaps() { return m_bitmaps; }
  const std::vector<tagQVFFont>& Fonts() const { return m_fonts; }

  // Database ids of the device being written (device, code set, brand).
  int32_t curDeviceId = -1;
  int32_t curCodeSetId = -1;
  int32_t curBrandId = -1;

  // Back to the state right after loading the library.
  void Reset();

 private:
  mutable std::mutex m_textLock;
  std::string m_lastError;
  std::string m_lastReason;
  std::string m_jobName;
  std::atomic<int32_t> m_progress{0};
  int m_fileModel = 0;
  int m_currentModel = 0;
  int32_t m_nextXmlId = 1;
  std::array<uint32_t, 216> m_cube{};
  std::array<uint32_t, 4> m_greys{};
  CBitmapRegistry m_bitmaps;
  std::vector<tagQVFFont> m_fonts;
};

CKdxPortApp& App();

}  // namespace kdxport
