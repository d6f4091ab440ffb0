// kp-irdb-register <folder> [registry file]: points "Database Path" under the
// common database key at the folder that holds ComponentDatabase.db, as the
// installer did. Exit code 0 on success, 1 on failure.
#include <filesystem>
#include <iostream>

#include "registry/Registry.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: kp-irdb-register <database folder> [registry file]\n";
    return 1;
  }
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(argv[1], ec);
  if (ec || !std::filesystem::is_regular_file(folder / "ComponentDatabase.db")) {
    std::cerr << "no ComponentDatabase.db in " << argv[1] << "\n";
    return 1;
  }
  registry::CRegistry store(argc == 3 ? std::filesystem::path(argv[2]) : registry::CRegistry::DefaultFile());
  const registry::RegResult rc = store.WriteText("Software\\Veltrin\\CommonDB", "Database Path", folder.string());
  if (rc != registry::RegResult::Ok) {
    std::cerr << "cannot write " << store.File() << ": " << registry::ResultText(rc) << " " << store.LastError()
              << "\n";
    return 1;
  }
  return 0;
}
