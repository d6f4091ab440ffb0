// Any bytes given to the configuration reader end in a model that resolves,
// writes and deletes cleanly, or in a refusal with an error text.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "markweave/Markweave.h"
#include "model/datamanager/DataManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One scratch folder per process, removed at exit.
  struct Scratch {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fuzz_markweave_" + std::to_string(getpid()));
    Scratch() { std::filesystem::create_directories(path); }
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Scratch scratch;
  const std::filesystem::path& folder = scratch.path;
  {
    std::ofstream out(folder / "PanelCraft.xml", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::unique_ptr<CXmlParser> parser = CXmlParserFactory().CreateXmlParser(4, 1);
  CDataManager model;
  bool ok = model.Load(parser.get(), folder.string(), "PanelCraft.xml");
  if (!ok && parser->GetLastError().empty()) std::abort();
  if (ok) model.Save(folder.string(), "Out.xml", parser.get(), true, nullptr);
  return 0;
}
