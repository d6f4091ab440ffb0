/*
 * Opens one ODBC connection after checking that the data source's file exists. Open takes the
 * source name from the connect string, ReadDataSourceFile looks its file up in odbc.ini, and only
 * then is the driver asked to connect.
 */
#include "CeDatabase.h"

#include <odbcinst.h>
#include <unistd.h>

namespace gallery {

CCeDatabase::~CCeDatabase() {
  m_dsn.clear();
  // Owners close first; a connection still open here is closed by its own
  // destructor rather than leaked.
}

CDatabase* CCeDatabase::Open(std::string connect) {
  Close();
  m_lastError.clear();
  std::size_t at = connect.find("DSN=");
  if (at == std::string::npos) {
    m_lastError = "The connect string names no data source";
    return nullptr;
  }
  std::size_t start = at + 4;
  // For "DSN=Gal;UID=x", start is 4 and end is 7, giving "Gal"; without a semicolon the rest of
  // the string is the name.
  std::size_t end = connect.find(';', start);
  m_dsn = connect.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (!DataSourceFileExists()) {
    m_lastError = "The data source " + m_dsn + " or its database file is missing";
    return nullptr;
  }
  auto db = std::make_unique<CDatabase>();
  if (!db->OpenEx(connect)) {
    m_lastError = db->GetLastError();
    return nullptr;
  }
  // Stored only after success, so GetDatabase stays null after a failed Open. The returned pointer
  // is valid until Close or the next Open.
  m_database = std::move(db);
  return m_database.get();
}

void CCeDatabase::Close() {
  if (!m_database) return;
  m_database->Close();
  m_database.reset();
  m_dsn.clear();
}

bool CCeDatabase::ReadDataSourceFile() {
  if (m_dsn.empty()) return false;
  char buf[512] = {0};
  // The data source's database file: "Database" as this platform's driver
  // names it, "DBQ" as desktop-database drivers do.
  int n = SQLGetPrivateProfileString(m_dsn.c_str(), "Database", "", buf, sizeof buf, "odbc.ini");
  if (n <= 0 || buf[0] == '\0') {
    buf[0] = '\0';
    n = SQLGetPrivateProfileString(m_dsn.c_str(), "DBQ", "", buf, sizeof buf, "odbc.ini");
  }
  if (n <= 0 || buf[0] == '\0') return false;
  std::string text(buf);
  std::size_t cut = text.find_last_of("/\\");
  // Tells "/a.db", whose folder is empty but present, from plain "a.db"; DataSourceFileExists
  // needs this to rebuild the right path.
  m_hasFolder = cut != std::string::npos;
  if (cut == std::string::npos) {
    m_folder.clear();
    m_fileName = text;
  } else {
    m_folder = text.substr(0, cut);
    m_fileName = text.substr(cut + 1);
  }
  return true;
}

bool CCeDatabase::DataSourceFileExists() {
  if (!ReadDataSourceFile()) return false;
  std::string path = m_hasFolder ? m_folder + "/" + m_fileName : m_fileName;
  return ::access(path.c_str(), F_OK) == 0;
}

}  // namespace gallery
