// Project files: a zip archive holding "PanelCraft.xml" and its "Bitmaps"
// folder, with the product code and XML version in the archive comment;
// the open, merge and import checks run on that comment before a file is
// used. Questions and messages go through an injected prompt, so the checks
// run without a window.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class CDataManager;
class CXmlParser;

enum : int {
  IDS_MERGE_UNSUPPORTED = 32937,
  IDS_MERGE_NEWER_MAJOR = 32939,  // file major, file minor
  IDS_MERGE_NEWER_MINOR = 32940,  // file major, file minor, document major, document minor
  IDS_FILE_READ_DONE = 32999,
  IDS_FILE_WRITE_START = 33000,
  IDS_OPEN_UNSUPPORTED = 33022,
  IDS_OPEN_BAD_COMMENT = 33023,
  IDS_OPEN_NEWER_MAJOR = 33109,  // file major, file minor
  IDS_OPEN_NEWER_MINOR = 33110,  // file major, file minor
};

// Wording of the file messages above; an empty text for another id.
const char* FileMessageText(int id);

// What the checks show or ask. Icons: 0 none, 1 error, 2 question.
class IProjectPrompt {
 public:
  virtual ~IProjectPrompt() = default;
  virtual void ShowMessage(int id, const std::string& text, int icon) = 0;
  // True for Yes.
  virtual bool AskYesNo(int id, const std::string& text, int icon) = 0;
};

// The product table's XML version of a product code; false when the code
// is not in the table.
using ProductVersionLookup = std::function<bool(int code, int& major, int& minor)>;

inline constexpr const char* PROJECT_XML_NAME = "PanelCraft.xml";
inline constexpr const char* PROJECT_BITMAP_FOLDER = "Bitmaps";

class CProjectFile {
 public:
  CProjectFile(ProductVersionLookup lookup, int documentProduct, IProjectPrompt* prompt)
      : m_lookup(std::move(lookup)), m_product(documentProduct), m_prompt(prompt) {}

  // "Type:%04d\nVersion:%03d.%03d\n" for the document's product.
  std::string GetZipComment() const;
  static std::string FormatZipComment(int code, int major, int minor);
  // True only when all three numbers were read.
  static bool ParseCommentString(const std::string& comment, int& code, int& major, int& minor);

  bool IsOpenSupported(const std::filesystem::path& path);
  bool IsMergeSupported(const std::filesystem::path& path);
  bool IsImportMVFSupported(const std::filesystem::path& path);
  // Set by IsImportMVFSupported when it refuses a file.
  const std::string& GetErrorText() const { return m_errorText; }

  // Writes the configuration into the emptied staging folder and zips it
  // over the project (a temporary archive renamed over the old one only
  // when complete). The staging folder is emptied again afterwards.
  bool Save(CDataManager& model, CXmlParser* parser, const std::filesystem::path& project,
            const std::filesystem::path& staging, const char* generator, bool compact,
            std::string& error);
  // Unpacks into the emptied staging folder and reads the configuration
  // with the parser the factory gives for the comment's XML version. The
  // model is not touched when the archive or its comment is unusable.
  using ParserFactory = std::function<std::unique_ptr<CXmlParser>(int major, int minor)>;
  bool Open(CDataManager& model, const ParserFactory& factory, const std::filesystem::path& project,
            const std::filesystem::path& staging, std::string& error, bool merge = false);

  // Creates the folder when missing and empties it when it exists.
  static bool PrepareStaging(const std::filesystem::path& staging, std::string& error);

 private:
  bool ReadComment(const std::filesystem::path& path, const char* method, int& code, int& major,
                   int& minor, int& failedStep);
  void Show(int id, const std::string& text, int icon) {
    if (m_prompt) m_prompt->ShowMessage(id, text, icon);
  }

  ProductVersionLookup m_lookup;
  int m_product;
  IProjectPrompt* m_prompt;
  std::string m_errorText;
};
