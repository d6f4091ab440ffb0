/*
 * Holds the state that a conversion and the exported getters share through the single object
 * returned by App. A file's format word selects a row of the model table, and the model getters
 * then answer from that row. The bitmap registry keeps entries in insertion order beside an index
 * of their positions, and both must change together. Progress is atomic and the texts are locked,
 * so they can be polled during a conversion, while the model, ids and registry have no such
 * protection.
 */
#include "KdxPortApp.h"

namespace kdxport {

// The row number is the model index, and row 0 means no model. Searches run from the top, so where
// rows share a format word the first wins: 0x1 gives row 3, TX0400e, and not row 4.
const tagQVFModel g_qvfModels[kModelCount] = {
    {"Not supported", 0, false, 0, 0, 0, 0, 270, false},
    {"TX1300", 7, true, 16, 0, 0xB01, 0x20001, 270, true},
    {"TX0500", 6, false, 16, 0, 0xA01, 0x20001, 270, true},
    {"TX0400e", 5, false, 8, 0xE012, 0x1, 0x20001, 219, true},
    {"TX0400", 4, false, 8, 0xE012, 0x1, 0x20001, 219, true},
    {"TX0400-old", 4, false, 8, 0xE012, 0x80001, 0x20001, 219, true},
    {"VL1200", 1, false, 8, 0xE012, 0x20001, 0x20001, 219, false},
    {"VLN1600", 2, false, 8, 0xE012, 0x60001, 0x20001, 219, false},
    {"VLN3900", 3, true, 10, 0, 0x60301, 0x20001, 219, false},
    {"HMX-3", 11, false, 8, 0, 0x60201, 0x20001, 219, false},
    {"HMX-3RF", 12, false, 8, 0, 0x60201, 0x20001, 219, false},
};

// The key names run from 0xE012 to 0xE019, eight ids for the eight hard keys of each model with
// that extra value.
std::string LoadString(int id) {
  switch (id) {
    case IDS_LOAD_ERROR: return "Error 001: Error occured during load of QVF file!";
    case IDS_OPEN_QVF: return "Error 002: Could not open the given QVF file!";
    case IDS_OPEN_XML: return "Error 003: Could not open the given XML file!";
    case IDS_EMPTY_PATH: return "Error 004: Given path is empty !!!";
    case IDS_HEADER_SIZE: return "Error 005: Headers of this file have wrong size!";
    case IDS_WRONG_VERSION: return "Error 006: The version of the QVF file is wrong!";
    case IDS_WRONG_MAGIC: return "Error 007: Magic-id of file is wrong!";
    case IDS_READ_HEADER: return "Error 008: Error occured during reading header";
    case IDS_NO_QVF_TYPE: return "Error 009: This file is no QVF-supported type.";
    case IDS_WRONG_HEADER_SIZE: return "Error 010: File has wrong header size.";
    case IDS_SUCCESS: return "Error 000: Success";
    case IDS_CONVERSION_FAILED: return "Error 011: Conversion Failed";
    // Names of the hard keys of models with the extra value 0xE012.
    case 0xE012: return "Left";
    case 0xE013: return "Right";
    case 0xE014: return "Vol-";
    case 0xE015: return "Vol+";
    case 0xE016: return "Chan-";
    case 0xE017: return "Chan+";
    case 0xE018: return "Mute";
    case 0xE019: return "Light";
    default: return {};
  }
}

// Null and repeated bitmaps are ignored, so an existing mapping survives a second insert. A new
// entry maps to itself, and its position is taken before the push.
void CBitmapRegistry::Insert(CQVFBitmap* bitmap) {
  if (!bitmap || m_index.count(bitmap)) return;
  m_index.emplace(bitmap, m_entries.size());
  m_entries.push_back({bitmap, bitmap});
}

// The slot is emptied, not erased, because the index holds positions that would shift. With A, B
// and C stored and C mapped to A, removing A leaves B at 1 and C at 2, with C mapped to itself
// again.
void CBitmapRegistry::Remove(CQVFBitmap* bitmap) {
  auto it = m_index.find(bitmap);
  if (it == m_index.end()) return;
  m_entries[it->second].key = nullptr;
  m_entries[it->second].value = nullptr;
  m_index.erase(it);
  // Entries that pointed at the removed bitmap fall back to themselves.
  for (auto& e : m_entries)
    if (e.key && e.value == bitmap) e.value = e.key;
  // Empty slots can be dropped only when no position is in use any more.
  if (m_index.empty()) m_entries.clear();
}

bool CBitmapRegistry::Contains(const CQVFBitmap* bitmap) const { return m_index.count(bitmap) != 0; }

// Follows one step only: with A mapped to B and B to C, looking up A gives B.
CQVFBitmap* CBitmapRegistry::Lookup(const CQVFBitmap* bitmap) const {
  auto it = m_index.find(bitmap);
  return it == m_index.end() ? nullptr : m_entries[it->second].value;
}

void CBitmapRegistry::SetMapping(const CQVFBitmap* bitmap, CQVFBitmap* target) {
  auto it = m_index.find(bitmap);
  if (it != m_index.end()) m_entries[it->second].value = target;
}

// Returns a copy, so the registry may change while the caller walks the list.
std::vector<CQVFBitmap*> CBitmapRegistry::Entries() const {
  std::vector<CQVFBitmap*> out;
  out.reserve(m_index.size());
  for (const auto& e : m_entries)
    if (e.key) out.push_back(e.key);
  return out;
}

void CBitmapRegistry::Clear() {
  m_entries.clear();
  m_index.clear();
}

// The cube index is a + 6b + 36c, with a the level in bits 16 to 23, b the middle byte and c the
// low one. Index 37 has a = 1, b = 0 and c = 1, which gives 0x330033.
CKdxPortApp::CKdxPortApp() {
  static const uint32_t levels[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
  for (int i = 0; i < 216; ++i)
    m_cube[static_cast<size_t>(i)] = (levels[i % 6] << 16) | (levels[(i / 6) % 6] << 8) | levels[i / 36];
  m_greys = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
  for (int16_t size : {8, 10, 12, 14, 16, 18}) m_fonts.push_back({"taviro", size, 1});
}

CKdxPortApp::~CKdxPortApp() = default;

// Leaves the bitmap registry alone, as well as the colour tables and fonts that only the
// constructor fills.
void CKdxPortApp::Reset() {
  SetLastErrorText(std::string());
  SetLastReason(std::string());
  SetJobName(std::string());
  m_progress = 0;
  m_fileModel = 0;
  m_currentModel = 0;
  m_nextXmlId = 1;
  curDeviceId = curCodeSetId = curBrandId = -1;
}

// A value outside 0 to 100 is dropped, not clamped, so the last valid one stays. Relaxed order is
// enough because no other data depends on the number.
void CKdxPortApp::SetProgress(int32_t value) {
  if (value < 0 || value > 100) return;
  m_progress.store(value, std::memory_order_relaxed);
}

void CKdxPortApp::SetLastErrorById(int id) {
  // The original loaded the text through a 256-character buffer.
  std::string text = LoadString(id);
  if (text.size() > 255) text.resize(255);
  SetLastErrorText(text);
}

bool CKdxPortApp::IsKnownFormat(uint32_t formatWord) const {
  for (int i = 0; i < kModelCount; ++i)
    if (g_qvfModels[i].formatWord == formatWord) return true;
  return false;
}

// An unknown word changes nothing. The word 0 matches row 0 and returns true, but it resets only
// the current model and keeps the file model found earlier.
bool CKdxPortApp::SelectModelByFormat(uint32_t formatWord) {
  for (int i = 0; i < kModelCount; ++i) {
    if (g_qvfModels[i].formatWord == formatWord) {
      m_currentModel = i;
      if (i != 0) m_fileModel = i;
      return true;
    }
  }
  return false;
}

// Built on the first call, which the language makes safe when several threads arrive at once.
CKdxPortApp& App() {
  static CKdxPortApp app;
  return app;
}

}  // namespace kdxport
