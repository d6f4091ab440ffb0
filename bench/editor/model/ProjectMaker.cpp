/*
 * Turns a button count into a saved project file: the count is rounded up to whole devices, a
 * generated configuration is built in a data manager, and the project writer saves it. ProjectFor
 * adds a cache on disk, keyed by the button count in the file name.
 */
#include "ProjectMaker.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "ConfigGenerator.h"
#include "markweave/Markweave.h"
#include "model/datamanager/DataManager.h"
#include "model/datamanager/ProjectFile.h"

namespace fs = std::filesystem;

namespace benchproject {

// Rounds up to whole devices of 500 buttons: 500 gives 1, 501 gives 2.
int DevicesFor(int buttons) {
  const int perDevice = kPagesPerDevice * kButtonsPerPage;
  return buttons <= perDevice ? 1 : (buttons + perDevice - 1) / perDevice;
}

bool WriteProject(const fs::path& project, int devices, std::string& error) {
  const fs::path work = project.parent_path() / (project.stem().string() + ".work");
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work / "src", ec);
  GeneratorShape shape;
  shape.devices = devices;
  shape.pagesPerDevice = kPagesPerDevice;
  shape.buttonsPerPage = kButtonsPerPage;
  shape.buttonWidth = 56;
  shape.buttonHeight = 60;
  // Pictures in the same share of the buttons at every size.
  shape.imageUses = devices * kPagesPerDevice * kButtonsPerPage / 24;
  // Two devices give 41 uses, 16 distinct images and 4 duplicates; the floor of 8 keeps small
  // projects from having too few.
  shape.distinctImages = std::max(8, shape.imageUses * 2 / 5);
  shape.duplicateImages = shape.distinctImages / 4;
  WriteGeneratorImages(work / "src", shape);
  CDataManager m;
  BuildGeneratedConfiguration(m, work / "src", shape);
  m.PostLoad();
  // The lookup knows only code 1400, as version 4.1, which must match the parser created below.
  CProjectFile file(
      [](int code, int& major, int& minor) {
        major = 4;
        minor = 1;
        return code == 1400;
      },
      1400, nullptr);
  std::unique_ptr<CXmlParser> parser = CXmlParserFactory().CreateXmlParser(4, 1);
  const bool ok = file.Save(m, parser.get(), project, work / "DATA", nullptr, true, error);
  fs::remove_all(work, ec);
  return ok;
}

fs::path ProjectFor(const fs::path& folder, int buttons, std::string& error) {
  // The name changes with the generator, so that no older file is taken.
  const fs::path project = folder / (std::to_string(buttons) + "-v2.jvf");
  std::error_code ec;
  if (fs::is_regular_file(project, ec)) return project;
  fs::create_directories(folder, ec);
  // Written under another name and renamed when complete, so an interrupted run leaves no
  // half-written file that the check above would take as finished.
  const fs::path partial = folder / (std::to_string(buttons) + ".partial.jvf");
  if (!WriteProject(partial, DevicesFor(buttons), error)) return {};
  fs::rename(partial, project, ec);
  if (ec) {
    error = ec.message();
    return {};
  }
  return project;
}

}  // namespace benchproject
