// The translator document: one legacy configuration while it is converted,
// with the scratch state of the three XML writers.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BlockText.h"
#include "QVFObjects.h"
#include "QVFReader.h"

namespace kdxport {

// Value formats shared by the writers.
std::string EscapeName(const std::string& text);
std::string SanitizeCommentText(const std::string& text);
int MapFontSize(int fontIndex);
int MapKeyId(int slot, bool newerLayout, int modelCode);
int GetPageTopOffset(int modelCode);
std::string FormatWeekdays(uint8_t days);
std::string FormatRepeatRate(uint8_t days);
std::string FormatTimeOfDay(int minutes);
std::string FormatRgbV2(int r, int g, int b);
std::string FormatRgbV3(int r, int g, int b);
std::string FormatPositionV2(int x, int y);
std::string FormatDimensionV2(int w, int h);
std::string FormatPositionV3(int x, int y);
std::string FormatDimensionV3(int w, int h);
// Folder part of a target path (either separator); empty when it has none.
std::filesystem::path TargetFolder(const std::string& target);
// File name part of a target path (either separator).
std::string TargetFileName(const std::string& target);

class CQVFDoc : public IQVFCloneContext {
 public:
  CQVFDoc();
  ~CQVFDoc() override;
  CQVFDoc(const CQVFDoc&) = delete;
  CQVFDoc& operator=(const CQVFDoc&) = delete;

  bool Load(const std::string& path);
  bool WriteXmlV1(const std::string& path);
  bool WriteXmlV2(const std::string& path, int modelCode) { return WriteXmlV23(path, modelCode, 2); }
  bool WriteXmlV3(const std::string& path, int modelCode) { return WriteXmlV23(path, modelCode, 3); }
  void DeleteContents();

  void ResetRootIterator(int i);
  CQVFDevice* NextRootObject(int i);
  bool IsRootObject(const CQVFDevice* device) override;
  bool HasRootPanel(const CQVFPanel* panel) const;
  bool IsInRootDevice(const void* widget) override;
  bool HasHomeDevice() override;
  CQVFDevice* FirstRootDevice() override;

  bool IsLoaded() const { return m_loaded; }
  int GetRootObjectCount() const { return m_rootCount; }
  const std::vector<CQVFDevice*>& RootList(int i) const { return m_roots[static_cast<size_t>(i)]; }
  bool GetSettingsFlag(int i) const { return m_settings[static_cast<size_t>(i)]; }
  const std::string& GetName() const { return m_name; }
  uint32_t GetFileFormatWord() const { return m_formatWord; }
  uint8_t GetRfChannel() const { return m_rfChannel; }
  bool HasNewerKeyLayout() const { return m_newerKeyLayout; }
  int GetModelCode() const { return m_modelCode; }
  // Largest XML text a writer produces before it gives up.
  void SetOutputLimit(size_t bytes) { m_outLimit = bytes; }

 private:
  enum Section {
    SEC_MODULES,
    SEC_PAGES,
    SEC_STRINGS,
    SEC_ITEMS,
    SEC_KEYS,
    SEC_ACTIONS,
    SEC_ACTIONLISTS,
    SEC_TIMERACTIONLISTS,
    SEC_BITMAPS,
    SEC_MODULEEXTDATAS,
    SEC_USERTIMERS,
    SEC_COUNT
  };

  bool WriteXmlV23(const std::string& path, int modelCode, int dialect);
  // False, with the conversion's error text naming the target and why its
  // folder cannot take it.
  static bool FailTargetFolder(const std::filesystem::path& folder, const std::string& target);
  // Writes the pieces of the finished text, one after the other, as the
  // file, flushed to disk together with the pictures written unflushed
  // before it takes its name; false, with the reason for the log, when the
  // text or a picture cannot be written or flushed (the file is then not
  // written: it would name pictures that may not be there).
  bool WriteTarget(const std::filesystem::path& file, const std::vector<std::string_view>& text);
  // Empties every section, then frees the arena they took their blocks from.
  void ClearSections();
  void Step(int n = 1);
  void DeduplicateBitmaps();
  std::string BitmapRef(const char* tag, CQVFBitmap* bitmap);
  int ResolveBitmapId(CQVFBitmap* bitmap) const;
  void WriteBitmapFile(CQVFBitmap* bitmap, const std::filesystem::path& file, bool colour);
  CQVFDevice* FindNextModule(int listIndex, bool parenthesised, bool carryToSystemList, CQVFDevice** nextForLine);

  // Dialects 2 and 3.
  void Add(Section s, const std::string& text) {
    m_outBytes += text.size();
    if (m_outBytes > m_outLimit) {
      m_overflow = true;
      return;
    }
    m_sections[s].AppendCrlf(text);
  }
  void AddLn(Section s, const std::string& text) {
    Add(s, text);
    Add(s, "\n");
  }
  int AddStringElement(const std::string& text);
  // The bitmap's element; its picture is added to `pictures`, to be written.
  void AddBitmap(CQVFBitmap* bitmap, std::vector<tagPictureFile>& pictures);
  CQVFDevice* AddModule(CQVFDevice* device, int listIndex, bool parenthesised);
  CQVFPanel* AddPage(CQVFPanel* panel);
  void AddItem(CQVFWidget* widget, int x, int y);
  void AddFrame(CQVFFrame* frame, int x, int y);
  void AddButton(CQVFButton* button, int x, int y);
  void AddColour(Section s, const char* tag, int value);
  void AddFont(Section s, int fontIndex);
  void AddAlignment(Section s);
  void AddPageItemRefs(CQVFWidget* widget);
  void AddKey(CQVFActionList* list, int gid, int slot, const std::string& label);
  void AddActionList(CQVFActionList* list, bool moduleMode, bool timerMode);
  bool AddJumpAlias(CQVFPanel* panel);
  void AddUserTimer(CQVFTimerAction* timer, int timerId);
  void AddTimer(CQVFTimerAction* timer, int actionId);
  void AddDuration();

  // Dialect 1.
  void Out(const std::string& text);
  int WriteLabelV1(const std::string& text);
  void WriteBitmapV1(CQVFBitmap* bitmap);
  CQVFDevice* WriteModuleV1(CQVFDevice* device, int moduleType, int listIndex, bool parenthesised);
  CQVFPanel* WritePageV1(CQVFPanel* panel);
  void WriteItemV1(CQVFWidget* widget, int x, int y);
  void WriteButtonV1(CQVFButton* button, int x, int y);
  int WriteKeyV1(CQVFActionList* list, int slot, const std::string& label);
  void WriteActionsV1(CQVFActionList* list);
  void WriteJumpAliasV1(const tagJumpTarget& target);

  bool m_loaded = false;
  std::array<bool, 3> m_settings{};
  bool m_newerKeyLayout = false;
  uint32_t m_formatWord = 0;
  std::string m_name;
  uint8_t m_rfChannel = 0;
  uint32_t m_modelFormatWord = 0;
  uint32_t m_modelFixedValue = 0;
  int m_modelCode = 0;
  int m_rootCount = 0;
  std::array<size_t, 3> m_cursors{};
  std::array<std::vector<CQVFDevice*>, 3> m_roots;
  std::unique_ptr<CQVFStore> m_store;
  std::unordered_set<int32_t> m_writtenActions;
  std::unordered_map<const CQVFActionList*, int32_t> m_keyIds;
  // The sections share the huge pages of one arena (declared first, so that
  // it outlives them); see ClearSections.
  CBlockArena m_sectionArena;
  std::array<CBlockText, SEC_COUNT> m_sections;
  int m_firstTimerId = -1;
  int m_nextTimerId = -1;
  int m_timerCount = 0;
  // Timers met while another timer is being written wait for it to close.
  bool m_inUserTimer = false;
  std::vector<std::unique_ptr<CQVFAction>> m_deferredTimers;
  int m_dialect = 3;
  std::unique_ptr<std::unordered_set<const void*>> m_rootWidgets;

  // Output of the running writer. A damaged file can make the XML grow far
  // beyond its own size (a delay of 2^31 ms becomes 67,000 actions, each
  // reference to a long IR code repeats it); past this size the conversion
  // fails instead of filling memory and disk.
  size_t m_outLimit = size_t{64} << 20;
  size_t m_outBytes = 0;
  bool m_overflow = false;
  CBlockText m_out;
  std::filesystem::path m_folder;        // target's folder
  std::string m_bitmapFolderText;        // as written into the XML
  std::filesystem::path m_bitmapFolder;  // where the .bmp files go
  // Pictures written but not yet on disk: flushed together, before the XML.
  std::vector<std::filesystem::path> m_unflushedPictures;
  long m_stepCount = 0;
  long m_stepTotal = 1;
};

}  // namespace kdxport

namespace kdxport {
// printf into a string.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Local date and time; false when they cannot be determined.
bool LocalNow(int& year, int& month, int& day, int& hour, int& minute, int& second);
}  // namespace kdxport
