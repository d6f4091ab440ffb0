// Project files and the checks run on their archive comment.
#include "datamanager/ProjectFile.h"

#include <cstdio>

#include "Logbrook.h"
#include "Packrune.h"
#include "datamanager/DataManager.h"
#include "datamanager/XmlParser.h"

namespace fs = std::filesystem;

const char* FileMessageText(int id) {
  switch (id) {
    case IDS_MERGE_UNSUPPORTED:
      return "This file cannot be merged: it is not a project of a supported remote control.";
    case IDS_MERGE_NEWER_MAJOR:
      return "This file uses XML version %d.%d, which this version of the editor cannot merge.";
    case IDS_MERGE_NEWER_MINOR:
      return "This file uses XML version %d.%d, newer than the document's version %d.%d. "
             "Merge it anyway?";
    case IDS_FILE_READ_DONE:
      return "Configuration read";
    case IDS_FILE_WRITE_START:
      return "Writing the configuration";
    case IDS_OPEN_UNSUPPORTED:
      return "This file cannot be opened: it is not a project of a supported remote control.";
    case IDS_OPEN_BAD_COMMENT:
      return "This file cannot be opened: its project description is damaged.";
    case IDS_OPEN_NEWER_MAJOR:
      return "This file uses XML version %d.%d, which this version of the editor cannot open.";
    case IDS_OPEN_NEWER_MINOR:
      return "This file uses XML version %d.%d, newer than this editor's. Open it anyway?";
    default:
      return "";
  }
}

namespace {
std::string Format(int id, int a, int b, int c = 0, int d = 0) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, FileMessageText(id), a, b, c, d);
  return buffer;
}
}  // namespace

std::string CProjectFile::FormatZipComment(int code, int major, int minor) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Type:%04d\nVersion:%03d.%03d\n", code, major, minor);
  return buffer;
}

std::string CProjectFile::GetZipComment() const {
  int major = 0, minor = 0;
  if (m_lookup) m_lookup(m_product, major, minor);
  return FormatZipComment(m_product, major, minor);
}

bool CProjectFile::ParseCommentString(const std::string& comment, int& code, int& major,
                                      int& minor) {
  int c = 0, ma = 0, mi = 0;
  if (std::sscanf(comment.c_str(), "Type:%d\nVersion:%d.%d", &c, &ma, &mi) != 3) {
    KP_LOG(4, "CTaviroClrDoc::ParseCommentString", "Failed to parse " + comment);
    return false;
  }
  code = c;
  major = ma;
  minor = mi;
  return true;
}

bool CProjectFile::ReadComment(const fs::path& path, const char* method, int& code, int& major,
                               int& minor, int& failedStep) {
  std::string comment;
  ZOvZip zip;
  if (!zip.GetZipComment(path, comment)) {
    KP_LOG(4, method, "Extract zip comments failed");
    failedStep = 1;
    return false;
  }
  if (!ParseCommentString(comment, code, major, minor)) {
    KP_LOG(4, method, "Failed to parse : " + comment);
    failedStep = 2;
    return false;
  }
  int recordMajor = 0, recordMinor = 0;
  if (!m_lookup || !m_lookup(code, recordMajor, recordMinor)) {
    KP_LOG(4, method, StrFormat("Failed to get ProductInfo for DCT : %d", code));
    failedStep = 3;
    return false;
  }
  failedStep = 0;
  return true;
}

bool CProjectFile::IsOpenSupported(const fs::path& path) {
  const char* method = "CTaviroClrDoc::IsOpenSupported";
  int code = 0, major = 0, minor = 0, step = 0;
  if (!ReadComment(path, method, code, major, minor, step)) {
    Show(step == 2 ? IDS_OPEN_BAD_COMMENT : IDS_OPEN_UNSUPPORTED,
         FileMessageText(step == 2 ? IDS_OPEN_BAD_COMMENT : IDS_OPEN_UNSUPPORTED), 1);
    return false;
  }
  int recordMajor = 0, recordMinor = 0;
  m_lookup(code, recordMajor, recordMinor);
  if (major <= 3) {
    KP_LOG(4, method, "XML Major version less than 4");
    Show(IDS_OPEN_UNSUPPORTED, FileMessageText(IDS_OPEN_UNSUPPORTED), 1);
    return false;
  }
  if (major > recordMajor) {
    std::string text = Format(IDS_OPEN_NEWER_MAJOR, major, minor);
    KP_LOG(4, method, text);
    Show(IDS_OPEN_NEWER_MAJOR, text, 1);
    return false;
  }
  if (major == recordMajor && minor > recordMinor) {
    std::string text = Format(IDS_OPEN_NEWER_MINOR, major, minor);
    if (!m_prompt || !m_prompt->AskYesNo(IDS_OPEN_NEWER_MINOR, text, 1)) return false;
  }
  if (code != 1400 && code != 6200) {
    Show(IDS_OPEN_UNSUPPORTED, FileMessageText(IDS_OPEN_UNSUPPORTED), 0);
    return false;
  }
  return true;
}

bool CProjectFile::IsMergeSupported(const fs::path& path) {
  const char* method = "CTaviroClrDoc::IsMergeSupported";
  int code = 0, major = 0, minor = 0, step = 0;
  if (!ReadComment(path, method, code, major, minor, step)) {
    Show(IDS_MERGE_UNSUPPORTED, FileMessageText(IDS_MERGE_UNSUPPORTED), 1);
    return false;
  }
  int docMajor = 0, docMinor = 0;
  if (m_lookup) m_lookup(m_product, docMajor, docMinor);
  if (major < docMajor) {
    KP_LOG(4, method, "XML Major version less than 4");
    Show(IDS_OPEN_UNSUPPORTED, FileMessageText(IDS_OPEN_UNSUPPORTED), 1);
    return false;
  }
  if (major > docMajor) {
    std::string text = Format(IDS_MERGE_NEWER_MAJOR, major, minor);
    KP_LOG(4, method, text);
    Show(IDS_MERGE_NEWER_MAJOR, text, 1);
    return false;
  }
  if (minor > docMinor) {
    KP_LOG(2, method, StrFormat("Different XML Version : %d.%d", major, minor));
    std::string text = Format(IDS_MERGE_NEWER_MINOR, major, minor, docMajor, docMinor);
    if (!m_prompt || !m_prompt->AskYesNo(IDS_MERGE_NEWER_MINOR, text, 2)) return false;
  }
  if (m_product == 1400 && code != 1400 && code != 6200) {
    Show(IDS_MERGE_UNSUPPORTED, FileMessageText(IDS_MERGE_UNSUPPORTED), 0);
    return false;
  }
  return true;
}

bool CProjectFile::IsImportMVFSupported(const fs::path& path) {
  const char* method = "CTaviroClrDoc::IsImportMVFSupported";
  m_errorText.clear();
  int code = 0, major = 0, minor = 0, step = 0;
  auto refuse = [&] {
    m_errorText = FileMessageText(IDS_OPEN_UNSUPPORTED);
    return false;
  };
  if (!ReadComment(path, method, code, major, minor, step)) return refuse();
  if (major <= 2) {
    KP_LOG(4, method, "XML Major version less than 3");
    return refuse();
  }
  if (code >= 3 && code <= 14 && code != 4 && code != 6 && code != 9) return true;
  KP_LOG(4, method, "MVF Import for unsupported DCT attempted");
  return refuse();
}

bool CProjectFile::PrepareStaging(const fs::path& staging, std::string& error) {
  std::error_code ec;
  if (fs::exists(staging, ec)) {
    for (const auto& entry : fs::directory_iterator(staging, ec)) {
      fs::remove_all(entry.path(), ec);
      if (ec) break;
    }
  } else {
    fs::create_directories(staging, ec);
  }
  if (ec) {
    error = "Cannot prepare the folder " + staging.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool CProjectFile::Save(CDataManager& model, CXmlParser* parser, const fs::path& project,
                        const fs::path& staging, const char* generator, bool compact,
                        std::string& error) {
  if (!parser) {
    error = "No XML writer for this version";
    return false;
  }
  if (!PrepareStaging(staging, error)) return false;
  bool ok = model.Save(staging.string(), PROJECT_XML_NAME, parser, compact, generator);
  if (!ok) {
    error = model.GetLastFileError();
    if (error.empty()) error = "The configuration could not be written";
  } else {
    ZOvZip zip;
    ok = zip.Zip(staging, project, GetZipComment());
    if (!ok) error = "The project could not be written: " + zip.GetLastError();
  }
  std::string ignored;
  PrepareStaging(staging, ignored);
  return ok;
}

bool CProjectFile::Open(CDataManager& model, const ParserFactory& factory, const fs::path& project,
                        const fs::path& staging, std::string& error, bool merge) {
  ZOvZip zip;
  std::string comment;
  if (!zip.GetZipComment(project, comment)) {
    error = "The project cannot be read: " + zip.GetLastError();
    return false;
  }
  int code = 0, major = 0, minor = 0;
  if (!ParseCommentString(comment, code, major, minor)) {
    error = "The project has no valid description";
    return false;
  }
  std::unique_ptr<CXmlParser> parser = factory ? factory(major, minor) : nullptr;
  if (!parser) {
    error = StrFormat("Wrong XML version %d.%d", major, minor);
    return false;
  }
  if (!PrepareStaging(staging, error)) return false;
  if (!zip.Unzip(project, staging, comment)) {
    error = "The project cannot be unpacked: " + zip.GetLastError();
    std::string ignored;
    PrepareStaging(staging, ignored);
    return false;
  }
  if (!fs::is_regular_file(staging / PROJECT_XML_NAME)) {
    error = "The project holds no configuration";
    std::string ignored;
    PrepareStaging(staging, ignored);
    return false;
  }
  bool ok = merge ? model.Merge(parser.get(), staging.string(), PROJECT_XML_NAME)
                  : model.Load(parser.get(), staging.string(), PROJECT_XML_NAME);
  if (!ok) {
    error = parser->GetLastError();
    if (error.empty()) error = "The configuration could not be read";
  }
  std::string ignored;
  PrepareStaging(staging, ignored);
  return ok;
}
