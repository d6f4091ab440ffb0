// A save killed at any moment leaves the previous project or the new one
// under the project's name, never a partial archive, and the next complete
// save leaves no temporary file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <thread>

#include "FilesTestUtil.h"
#include "model/datamanager/ProjectFile.h"
#include "packrune/Packrune.h"

namespace fs = std::filesystem;
using namespace filestest;

namespace {

bool Lookup(int code, int& major, int& minor) {
  if (code != 1400) return false;
  major = 4;
  minor = 1;
  return true;
}

// A 24-bit bitmap of pseudo-random pixels: large, and slow to compress, so
// that a save takes long enough to be killed in the middle.
std::vector<std::uint8_t> NoiseBmp(int side, std::uint32_t seed) {
  std::vector<std::uint8_t> bmp = MakeBmp(side, side, 24, 0);
  std::mt19937 noise(seed);
  for (std::size_t i = 54; i < bmp.size(); ++i) bmp[i] = static_cast<std::uint8_t>(noise());
  return bmp;
}

// A full configuration whose two images are large; `variant` makes the
// names and pixels differ.
void BuildLargeProject(CDataManager& m, const fs::path& folder, int variant) {
  BuildFullConfiguration(m, folder, [variant](int i) {
    return NoiseBmp(1400, static_cast<std::uint32_t>(variant * 100 + i));
  });
  m.SetName((std::string("Project ") + std::to_string(variant)).c_str());
}

// Every entry of the archive with its bytes: what "the same project" means
// below, besides opening to the same model.
std::map<std::string, std::string> Entries(const fs::path& archive, const fs::path& scratch) {
  std::map<std::string, std::string> out;
  std::string comment;
  fs::remove_all(scratch);
  if (!ZOvZip().Unzip(archive, scratch, comment)) return out;
  out["<comment>"] = comment;
  for (const auto& e : fs::recursive_directory_iterator(scratch)) {
    if (e.is_regular_file()) out[fs::relative(e.path(), scratch).generic_string()] = ReadText(e.path());
  }
  fs::remove_all(scratch);
  return out;
}

struct Reference {
  std::string dump;
  std::map<std::string, std::string> entries;
};

class KillSave : public ::testing::Test {
 protected:
  Reference Describe(const fs::path& file) {
    Reference r;
    CDataManager back;
    std::string error;
    if (project.Open(back, factory, file, openStaging, error)) r.dump = Dump(back);
    r.entries = Entries(file, TestHome() / "kill_scratch");
    return r;
  }
  bool Save(CDataManager& m, const fs::path& file, std::string& error) {
    auto parser = Parser41();
    return project.Save(m, parser.get(), file, saveStaging, nullptr, true, error);
  }
  CProjectFile::ParserFactory factory = [](int major, int minor) {
    return CXmlParserFactory().CreateXmlParser(major, minor);
  };
  CProjectFile project{Lookup, 1400, nullptr};
  fs::path saveStaging = Folder("kill_save_staging");
  fs::path openStaging = Folder("kill_open_staging");
};

TEST_F(KillSave, KilledSavesLeaveOldOrNewProjectAndNextSaveLeavesNoTemporary) {
  CDataManager models[2];
  BuildLargeProject(models[0], Folder("kill_src_old"), 1);
  BuildLargeProject(models[1], Folder("kill_src_new"), 2);

  // What each project looks like when saved completely.
  const fs::path refs = Folder("kill_refs");
  Reference expected[2];
  for (int v = 0; v < 2; ++v) {
    const fs::path ref = refs / ("ref" + std::to_string(v) + ".jvf");
    std::string error;
    ASSERT_TRUE(Save(models[v], ref, error)) << error;
    expected[v] = Describe(ref);
    ASSERT_FALSE(expected[v].dump.empty());
    ASSERT_GE(expected[v].entries.size(), 4u);
    ASSERT_GT(fs::file_size(ref), 10u << 20);
  }
  ASSERT_NE(expected[0].dump, expected[1].dump);

  const fs::path folder = Folder("kill_target");
  const fs::path file = folder / "house.jvf";
  std::string error;
  ASSERT_TRUE(Save(models[0], file, error)) << error;

  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delayMs(0, 1500);
  int leftBehind = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int variant = (round + 1) % 2;  // alternate, so old and new both change
    const int delay = delayMs(random);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string childError;
      ::_exit(Save(models[variant], file, childError) ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "an unkilled save failed";
    }

    const Reference now = Describe(file);
    const bool isOld = now.dump == expected[0].dump && now.entries == expected[0].entries;
    const bool isNew = now.dump == expected[1].dump && now.entries == expected[1].entries;
    EXPECT_TRUE(isOld || isNew) << "the project file is neither project after a kill at "
                                << delay << " ms";
    for (const auto& e : fs::directory_iterator(folder)) leftBehind += e.path() != file;
  }
  std::cout << "[ info ] temporaries seen after kills: " << leftBehind << "\n";

  // One complete save: whatever the killed saves left is gone.
  ASSERT_TRUE(Save(models[1], file, error)) << error;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"house.jvf"});
  const Reference last = Describe(file);
  EXPECT_EQ(last.dump, expected[1].dump);
  EXPECT_TRUE(last.entries == expected[1].entries);
}

}  // namespace
