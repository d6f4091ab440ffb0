// The download as the editor runs it on a real project: the model saved by
// our XML writer into the staging folder, converted by libbinforge.so through
// the device layer, and transferred into the virtual remote's folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "ProgramRemote.h"
#include "binforge/ModelConfiguration.h"
#include "editor/model/files/FilesTestUtil.h"
#include "framework/DownloadJob.h"
#include "linkwell/Conversions.h"
#include "linkwell/VirtualRemote.h"
#include "markweave/Markweave.h"
#include "packrune/Packrune.h"

using namespace linkwell;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool SaveModel(CDataManager& m, const fs::path& xmlFile) {
  auto parser = CXmlParserFactory().CreateXmlParser(4, 1);
  return parser && m.Save(xmlFile.parent_path().string(), xmlFile.filename().string(), parser.get(),
                          true, "Kelvora Plus 1.0.9.0");
}

class ModelDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("KP_TEST_HOME");
    root = fs::path(home ? home : fs::temp_directory_path().string()) / "model_download";
    fs::remove_all(root);
    remote = remotetest::UseProgramRemote();
    integration::BuildRemoteConfiguration(model, root / "src");
    job.stagingFolder = root / "DATA";
    job.recoveryFolder = root / "RECOVERY";
    job.zipComment = "1400 4.0";
    job.saveConfiguration = [this](const fs::path& xml, std::string& why) {
      const bool ok = SaveModel(model, xml);
      if (!ok) why = model.GetLastFileError();
      return ok;
    };
  }

  fs::path root, remote;
  CDataManager model;
  tagDownloadJob job;
};

TEST_F(ModelDownload, SavedProjectReachesTheRemoteAndAFailedOneOpensAgain) {
#ifndef KP_HAVE_BINFORGE
  GTEST_SKIP() << "libbinforge.so is not built in this tree";
#else
  // The compiler is found as the installed editor finds it: the build's
  // library folder is on this test's loader path.

  // What the remote must receive: the same project compiled on its own.
  const fs::path reference = root / "reference";
  fs::create_directories(reference);
  ASSERT_TRUE(SaveModel(model, reference / "PanelCraft.xml")) << model.GetLastFileError();
  std::string error;
  ASSERT_TRUE(ConvertXmlToBinary((reference / "PanelCraft.xml").string(),
                                 (reference / "default.bin").string(), job.modelName, error))
      << error;
  const std::string expected = Read(reference / "default.bin");
  ASSERT_GT(expected.size(), 0u);

  // The product's download worker, as the document's download command runs it.
  CDeviceCommunicator session, communicator;
  std::vector<std::string> omitted;
  ASSERT_TRUE(session.OpenDownloadSession(job.modelName, error)) << error;
  ASSERT_EQ(DoDownload(job, communicator, error, &omitted), 0) << error;
  session.ExitDownloadSession(job.modelName);
  EXPECT_EQ(omitted, std::vector<std::string>{});
  EXPECT_EQ(Read(remote / LW_REMOTE_BINARY), expected);
  EXPECT_TRUE(!fs::exists(job.stagingFolder) || fs::is_empty(job.stagingFolder));
  EXPECT_FALSE(fs::exists(job.recoveryFolder / RECOVERY_FILE_NAME));

  // A transfer that breaks off leaves the recovery project, and our reader
  // opens it into the same configuration.
  fs::remove(remote / LW_REMOTE_BINARY);
  std::ofstream(remote / LW_FAULT_FILE) << "Transfer=-7,1,Cable pulled\n";
  ASSERT_TRUE(session.OpenDownloadSession(job.modelName, error)) << error;
  EXPECT_EQ(DoDownload(job, communicator, error, &omitted), 1);
  session.ExitDownloadSession(job.modelName);
  EXPECT_EQ(error, "Cable pulled");
  EXPECT_FALSE(fs::exists(remote / LW_REMOTE_BINARY));
  const fs::path opened = root / "opened";
  std::string comment;
  ASSERT_TRUE(ZOvZip().Unzip(job.recoveryFolder / RECOVERY_FILE_NAME, opened, comment));
  EXPECT_EQ(comment, "1400 4.0");
  CDataManager reopened;
  auto parser = CXmlParserFactory().CreateXmlParser(4, 1);
  ASSERT_TRUE(reopened.Load(parser.get(), opened.string(), "PanelCraft.xml"))
      << parser->GetLastError();
  EXPECT_EQ(filestest::Dump(reopened), filestest::Dump(model));
#endif
}

}  // namespace
