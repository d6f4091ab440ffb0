/*
 * Holds one loaded configuration for the XML writers, together with the value formats they share.
 * Load reads a file through CQVFLoader, keeps the root devices in three lists and takes over the
 * store that owns them. The lists, the cursors of the root iterators and the cached widget set all
 * refer to objects in that store, so DeleteContents drops them along with it. A finished text
 * leaves through WriteTarget, which also flushes the pictures still waiting and records the
 * system's reason on failure.
 */
#include "QVFDoc.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "KdxPortApp.h"
#include "QVFCodec.h"
#include "safefile/SafeFile.h"

namespace kdxport {

// A first pass into a small buffer also yields the full length, so only texts of 256 characters or
// more are formatted twice. A format error gives an empty string.
std::string Fmt(const char* format, ...) {
  char small[256];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  // The first pass used up the argument list, so it has to be started again.
  va_start(ap, format);
  std::vsnprintf(big.data(), big.size(), format, ap);
  va_end(ap);
  big.resize(static_cast<size_t>(n));
  return big;
}


bool LocalNow(int& year, int& month, int& day, int& hour, int& minute, int& second) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &tm)) return false;
  year = tm.tm_year + 1900;
  month = tm.tm_mon + 1;
  day = tm.tm_mday;
  hour = tm.tm_hour;
  minute = tm.tm_min;
  second = tm.tm_sec;
  return true;
}

namespace {
bool IsPlain(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
}
}  // namespace

// Bytes other than ASCII letters, digits and spaces become a hex escape: "a-b" turns into
// "a\x2db". The unsigned loop variable matters, as a negative char would print as eight hex
// digits.
std::string EscapeName(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (IsPlain(c))
      out += static_cast<char>(c);
    else
      out += Fmt("\\x%02x", c);
  }
  return out;
}

// Replaces byte for byte, so the length stays the same. No hyphen survives, and "--", which XML
// forbids inside a comment, cannot occur: "a--b" becomes "axxb".
std::string SanitizeCommentText(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (!IsPlain(static_cast<unsigned char>(c))) c = 'x';
  return out;
}

int MapFontSize(int fontIndex) {
  static const int sizes[7] = {0, 8, 10, 12, 14, 16, 16};
  return fontIndex >= 0 && fontIndex <= 6 ? sizes[fontIndex] : 10;
}

// Slot 25 maps to itself in both layouts, and other slots outside 0 to 13 give 0. Slots 0 and 1
// depend on the model alone, so they are settled before the layout is looked at.
int MapKeyId(int slot, bool newer, int model) {
  const bool m45 = model == 4 || model == 5;
  if (slot == 25) return 25;
  if (slot < 0 || slot > 13) return 0;
  switch (slot) {
    case 0: return m45 ? 4 : 5;
    case 1: return m45 ? 5 : 6;
    default: break;
  }
  if (newer) {
    // The zeros at 0, 1, 7 and 9 are never returned, because those slots are answered outside the
    // table: slot 7 gives 20 for model 5 and 22 for the others.
    static const int table[14] = {0, 0, 17, 11, 10, 9, 8, 0, 24, 0, 12, 14, 15, 13};
    if (slot == 7) return model == 5 ? 20 : 22;
    if (slot == 9) return model == 5 ? 19 : 23;
    return table[slot];
  }
  static const int table[14] = {0, 0, 9, 8, 11, 10, 17, 0, 0, 1, 0, 0, 0, 0};
  if (slot == 7) return m45 ? 0 : 4;
  if (slot == 8) return m45 ? 0 : 7;
  return table[slot];
}

int GetPageTopOffset(int modelCode) { return modelCode == 4 ? 31 : modelCode == 5 ? 27 : 51; }

// Bit 0 is Monday and bit 7 is ignored. The names before Sunday bring their own space, so 0x05
// gives "Monday Wednesday " with a space at the end.
std::string FormatWeekdays(uint8_t days) {
  static const char* names[7] = {"Monday ", "Tuesday ", "Wednesday ", "Thursday ", "Friday ", "Saturday ", "Sunday"};
  std::string out;
  for (int i = 0; i < 7; ++i)
    if (days & (1 << i)) out += names[i];
  return out;
}

// DAILY needs bit 7 as well as all seven days, which is 0xFF alone; 0x7F gives WEEKLY.
std::string FormatRepeatRate(uint8_t days) {
  if (days == 0) return "NONE";
  if ((days & 0x80) && (days & 0x7F) == 0x7F) return "DAILY";
  return "WEEKLY";
}

std::string FormatTimeOfDay(int minutes) { return Fmt("%d:%d:00", minutes / 60, minutes % 60); }
std::string FormatRgbV2(int r, int g, int b) { return Fmt("<RGB>%d %d %d</RGB>\n", r, g, b); }
std::string FormatRgbV3(int r, int g, int b) { return Fmt("%d %d %d", r, g, b); }
std::string FormatPositionV2(int x, int y) { return Fmt("<Position>\n\t<PosXPosY>%d %d</PosXPosY>\n</Position>\n", x, y); }
std::string FormatDimensionV2(int w, int h) {
  return Fmt("<Dimension>\n\t<WidthHeight>%d %d</WidthHeight>\n</Dimension>\n", w, h);
}
std::string FormatPositionV3(int x, int y) { return Fmt("<Position>%d %d</Position>\n", x, y); }
std::string FormatDimensionV3(int w, int h) { return Fmt("<Dimension>%d %d</Dimension>\n", w, h); }

std::filesystem::path TargetFolder(const std::string& target) {
  size_t cut = target.find_last_of("/\\");
  if (cut == std::string::npos) return {};
  std::string folder = target.substr(0, cut);
  for (char& c : folder)
    if (c == '\\') c = '/';
  // For "/a.xml" nothing is left before the separator; the root is returned so that it differs
  // from a target without a folder.
  if (folder.empty()) return "/";
  return folder;
}

std::string TargetFileName(const std::string& target) {
  size_t cut = target.find_last_of("/\\");
  return cut == std::string::npos ? target : target.substr(cut + 1);
}

// ---------------------------------------------------------------- document

CQVFDoc::CQVFDoc() {
  const tagQVFModel& model = App().FileModel();
  m_modelFormatWord = model.formatWord;
  m_modelFixedValue = model.fixedValue;
  for (auto& sec : m_sections) sec.UseArena(&m_sectionArena);
}

CQVFDoc::~CQVFDoc() { DeleteContents(); }

namespace {
// A writer sets no error text of its own (the export reports its general
// failure); the file and the system's reason go to the caller's log.
bool FailWrite(const std::string& target, const std::string& reason) {
  App().SetLastReason(target + ": " + reason);
  return false;
}
}  // namespace

// Asks the system again why the folder cannot be used. If the path can be examined after all, the
// reason given is that it is not a directory.
bool CQVFDoc::FailTargetFolder(const std::filesystem::path& folder, const std::string& target) {
  struct stat st {};
  const int code = ::stat(folder.c_str(), &st) != 0 ? errno : ENOTDIR;
  return FailWrite(target, std::generic_category().message(code));
}

bool CQVFDoc::WriteTarget(const std::filesystem::path& file,
                          const std::vector<std::string_view>& text) {
  // The pictures were written unflushed: they reach the disk in one flush
  // with the XML, before the XML takes its name, so that it never names
  // pictures that may not be there (and the file system commits once for
  // both, not twice).
  std::vector<std::filesystem::path> folders;
  if (!m_unflushedPictures.empty()) {
    folders.push_back(m_bitmapFolder);
    // The picture folder's own name, made by this translation.
    folders.push_back(m_bitmapFolder.has_parent_path() ? m_bitmapFolder.parent_path()
                                                       : std::filesystem::path("."));
  }
  std::string reason;
  const bool written = WriteFileAtomic(file, text, &reason, m_unflushedPictures, folders);
  // Cleared on failure too, so a later write does not flush these pictures again.
  m_unflushedPictures.clear();
  return written || FailWrite(file.string(), reason);
}

void CQVFDoc::ClearSections() {
  // The sections let go of their blocks before the arena frees them; in the other order they would
  // still refer to released memory.
  for (auto& sec : m_sections) sec.Clear();
  m_sectionArena.Release();
}

bool CQVFDoc::Load(const std::string& path) {
  CQVFLoader loader;
  App().SetProgress(2);
  if (!loader.OpenAndRead(path)) return false;
  for (int i = 0; i < 3; ++i) {
    loader.StartList(i);
    while (CQVFDevice* d = loader.NextObject(i)) {
      m_roots[static_cast<size_t>(i)].push_back(d);
      ++m_rootCount;
      // Only the first device of chain 0 is the home device.
      if (i == 0) break;
    }
  }
  m_settings = {loader.GetSettingsFlag(0), loader.GetSettingsFlag(1), loader.GetSettingsFlag(2)};
  m_name = loader.GetName();
  m_formatWord = loader.GetFormatWord();
  m_rfChannel = loader.GetRfChannel();
  m_loaded = true;
  // The key layout follows the application's format word, not the one just read from the file.
  const uint32_t modelFormat = App().GetFormatWord();
  m_newerKeyLayout = modelFormat == 0xA01 || modelFormat == 0xB01;
  // The root lists hold plain pointers into this store, so the document must own it before the
  // loader goes out of scope.
  m_store = loader.TakeStore();
  return true;
}

void CQVFDoc::DeleteContents() {
  for (auto& list : m_roots) {
    m_rootCount -= static_cast<int>(list.size());
    list.clear();
  }
  m_cursors = {};
  // The set holds bare addresses; kept past the store, they could match unrelated objects of a
  // later load.
  m_rootWidgets.reset();
  // The store owns every device, including those of chain 0 that the
  // document does not keep, and the objects only reached by jumps.
  m_store.reset();
  m_rootCount = 0;
}

void CQVFDoc::ResetRootIterator(int i) {
  if (i >= 0 && i < 3) m_cursors[static_cast<size_t>(i)] = 0;
}

// Each list has its own cursor. At the end the result stays null until ResetRootIterator is
// called.
CQVFDevice* CQVFDoc::NextRootObject(int i) {
  if (i < 0 || i >= 3) return nullptr;
  auto& list = m_roots[static_cast<size_t>(i)];
  size_t& c = m_cursors[static_cast<size_t>(i)];
  return c < list.size() ? list[c++] : nullptr;
}

bool CQVFDoc::IsRootObject(const CQVFDevice* device) {
  if (!device) return false;
  for (const auto& list : m_roots)
    for (const CQVFDevice* d : list)
      if (d == device) return true;
  return false;
}

bool CQVFDoc::HasRootPanel(const CQVFPanel* panel) const {
  if (!panel) return false;
  for (const auto& list : m_roots)
    for (const CQVFDevice* d : list)
      if (d->HasPanel(panel)) return true;
  return false;
}

bool CQVFDoc::IsInRootDevice(const void* widget) {
  if (!widget) return false;
  if (!m_rootWidgets) {
    // The tree does not change after the load: collect it once.
    m_rootWidgets = std::make_unique<std::unordered_set<const void*>>();
    std::vector<const CQVFFrame*> todo;
    for (const auto& list : m_roots)
      for (const CQVFDevice* d : list)
        for (const CQVFPanel* p : d->Panels()) todo.push_back(p);
    // A frame reached by more than one path is walked once, which also ends the walk if frames
    // contain each other.
    std::unordered_set<const CQVFFrame*> seen;
    while (!todo.empty()) {
      const CQVFFrame* f = todo.back();
      todo.pop_back();
      if (!seen.insert(f).second) continue;
      for (int slot = 0; slot < f->GetChildCount(); ++slot) {
        CQVFWidget* c = f->GetChild(slot);
        // Only children are recorded: a root panel starts the walk but is not itself added. The
        // address is that of the CQVFWidget, so callers have to ask with that same pointer.
        m_rootWidgets->insert(c);
        if (c->GetKind() == WIDGET_FRAME) todo.push_back(static_cast<const CQVFFrame*>(c));
      }
    }
  }
  return m_rootWidgets->count(widget) != 0;
}

// Needs the third settings flag, a device in list 0 and a first panel named exactly "home".
bool CQVFDoc::HasHomeDevice() {
  if (!m_settings[2] || m_roots[0].empty()) return false;
  const CQVFPanel* first = m_roots[0].front()->FirstPanel();
  return first && first->GetName() == "home";
}

CQVFDevice* CQVFDoc::FirstRootDevice() { return m_roots[0].empty() ? nullptr : m_roots[0].front(); }

}  // namespace kdxport
