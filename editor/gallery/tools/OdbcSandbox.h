// A private ODBC set-up in one folder: the driver list registers the SQLite 3
// driver and odbc.ini names the gallery's two data sources for a program
// folder. Used where a program must not touch the user's data sources
// (tests, benchmarks) and works on a fresh machine.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace galgen {

inline std::string FindSqliteDriver() {
  const char* dirs[] = {"/usr/lib/x86_64-linux-gnu/odbc",
                        "/usr/lib/aarch64-linux-gnu/odbc",
                        "/usr/lib/odbc",
                        "/usr/lib64/odbc",
                        "/usr/local/lib/odbc",
                        "/usr/lib/x86_64-linux-gnu",
                        "/usr/lib"};
  for (const char* d : dirs) {
    std::filesystem::path p = std::filesystem::path(d) / "libsqlite3odbc.so";
    if (std::filesystem::exists(p)) return p.string();
  }
  return "libsqlite3odbc.so";
}

// Writes <odbcDir>/odbcinst.ini and <odbcDir>/odbc.ini (data sources on
// <app>/Gallery/Gallery.dat and <app>/Import/Gallery.dat, then `extra`) and
// points unixODBC at them.
inline void SetUpPrivateOdbc(const std::filesystem::path& odbcDir, const std::filesystem::path& app,
                             const std::string& extra = {}) {
  std::filesystem::create_directories(odbcDir);
  {
    std::ofstream inst(odbcDir / "odbcinst.ini");
    inst << "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" << FindSqliteDriver()
         << "\nSetup=" << FindSqliteDriver() << "\n";
  }
  {
    std::ofstream ini(odbcDir / "odbc.ini");
    ini << "[TX1400_GALLERY]\nDriver=SQLite3\nDatabase="
        << (app / "Gallery" / "Gallery.dat").string()
        << "\n\n[TX1400_IMPORT]\nDriver=SQLite3\nDatabase="
        << (app / "Import" / "Gallery.dat").string() << "\n\n"
        << extra;
  }
  setenv("ODBCSYSINI", odbcDir.c_str(), 1);
  setenv("ODBCINI", (odbcDir / "odbc.ini").c_str(), 1);
}

}  // namespace galgen
