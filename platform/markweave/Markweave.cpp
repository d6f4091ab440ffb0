// Parser factory and the parser objects of each XML version.
#include "Markweave.h"

#include <strings.h>

#include "MarkweaveInternal.h"
#include "MarkweaveTree.h"

namespace markweave {
namespace {

// One class serves both generations: the major number is handed to the reader and m_canWrite
// guards Write. Prepare may parse a document ahead, and the next Read uses up that tree.
class CMarkweaveParser : public CXmlParser {
 public:
  CMarkweaveParser(int major, bool canWrite) : m_major(major), m_canWrite(canWrite) {}
  bool Read(const std::string& path, IXmlDataManager* manager) override {
    m_error.clear();
    // A tree prepared for this path serves one read.
    std::unique_ptr<CXmlTree> prepared = std::move(m_prepared);
    // A tree of another path is dropped, and the read then parses the file itself.
    if (prepared && path != m_preparedPath) prepared.reset();
    return ReadConfiguration(path, manager, m_major, m_error, prepared.get());
  }
  bool Prepare(const std::string& path, std::uint64_t sizeHint, const ByteSource& source) override {
    // The old tree goes first, so that a failed call cannot leave it behind for the next read.
    m_prepared.reset();
    try {
      auto tree = std::make_unique<CXmlTree>();
      std::string error;
      // The error text stays local: false only means that nothing was prepared, and Read reports
      // its own errors.
      if (!tree->Parse(path, sizeHint, source, error)) return false;
      // The path is copied before the tree is stored: if the copy throws, no tree is held under a
      // wrong path.
      m_preparedPath = path;
      m_prepared = std::move(tree);
      return true;
    } catch (const std::exception&) {
      m_prepared.reset();  // the read parses the file
      return false;
    }
  }
  bool Write(const std::string& path, IXmlDataManager* manager, const char* generator) override {
    m_error.clear();
    // Tested before the writer is called, so a refused write does not touch the file.
    if (!m_canWrite) {
      m_error = "This XML version is read only";
      return false;
    }
    return WriteConfiguration(path, manager, generator, m_error, GetFlushToDisk());
  }
  std::string GetLastError() const override { return m_error; }

 private:
  int m_major;
  bool m_canWrite;
  std::string m_error;
  std::unique_ptr<CXmlTree> m_prepared;
  std::string m_preparedPath;
};

struct SystemObjectWord {
  int model;
  const char* name;
};
constexpr SystemObjectWord kSystemObjects[] = {{SYSTEM_OBJECT_NONE, "[None]"},
                                               {SYSTEM_OBJECT_FIRMKEY1, "FirmKey1"},
                                               {SYSTEM_OBJECT_FIRMKEY2, "FirmKey2"},
                                               {SYSTEM_OBJECT_FIRMKEY3, "FirmKey3"},
                                               {SYSTEM_OBJECT_FIRMKEY4, "FirmKey4"},
                                               {SYSTEM_OBJECT_FIRMKEY5, "FirmKey5"},
                                               {SYSTEM_OBJECT_CLOCK, "Clock"},
                                               {SYSTEM_OBJECT_DATE, "Date"},
                                               {SYSTEM_OBJECT_BATTERY, "Battery"},
                                               {SYSTEM_OBJECT_PAGENUMBER, "PageNumber"},
                                               {SYSTEM_OBJECT_ACTIVITYNAME, "ActivityName"},
                                               {SYSTEM_OBJECT_ACTIVITY, "Activity"},
                                               {SYSTEM_OBJECT_SETTINGS, "Settings"},
                                               {SYSTEM_OBJECT_WIFI, "WiFi"},
                                               {SYSTEM_OBJECT_USB, "USB"}};

}  // namespace

// A number that is not in the table gives "[None]", so the result is never null.
const char* SystemObjectName(int modelObject) {
  for (const auto& w : kSystemObjects)
    if (w.model == modelObject) return w.name;
  return "[None]";
}

// Case is ignored. An unknown word and "[None]" give the same result, so a caller cannot tell them
// apart.
int SystemObjectFromName(const std::string& name) {
  for (const auto& w : kSystemObjects)
    if (strcasecmp(w.name, name.c_str()) == 0) return w.model;
  return SYSTEM_OBJECT_NONE;
}

}  // namespace markweave

std::unique_ptr<CXmlParser> CXmlParserFactory::CreateXmlParser(int major, int minor) {
  if (major == 4 && (minor == 0 || minor == 1))
    return std::make_unique<markweave::CMarkweaveParser>(4, true);
  if (major == 3 && (minor == 0 || minor == 1))
    return std::make_unique<markweave::CMarkweaveParser>(3, false);
  return nullptr;
}
