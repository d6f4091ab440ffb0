// One ODBC connection to a user data source whose database is one file.
// Before connecting it checks that the data source's file exists, so a
// missing gallery never makes the driver create an empty database.
#pragma once

#include <memory>
#include <string>

#include "GalleryOdbc.h"

namespace gallery {

class CCeDatabase {
 public:
  CCeDatabase() = default;
  virtual ~CCeDatabase();
  CCeDatabase(const CCeDatabase&) = delete;
  CCeDatabase& operator=(const CCeDatabase&) = delete;

  // Closes an open connection, then connects through the data source named
  // by "DSN=" in the connect string. Null when there is no "DSN=", the data
  // source or its file is missing, or the driver refuses.
  CDatabase* Open(std::string connect);
  void Close();
  CDatabase* GetDatabase() const { return m_database.get(); }

  bool ReadDataSourceFile();
  bool DataSourceFileExists();

  const std::string& GetDataSourceName() const { return m_dsn; }
  const std::string& GetDataSourceFolder() const { return m_folder; }
  const std::string& GetDataSourceFileName() const { return m_fileName; }
  // Why the last Open failed (empty after success).
  const std::string& GetLastError() const { return m_lastError; }

 private:
  std::string m_folder;
  std::string m_fileName;
  bool m_hasFolder = false;
  std::string m_dsn;
  std::unique_ptr<CDatabase> m_database;
  std::string m_lastError;
};

}  // namespace gallery
