#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "ProgramRemote.h"
#include "framework/DownloadJob.h"
#include "linkwell/Conversions.h"
#include "linkwell/VirtualRemote.h"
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

void Write(const fs::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

bool IsEmptyFolder(const fs::path& p) { return !fs::exists(p) || fs::is_empty(p); }

class CScriptedPrompt : public IDownloadPrompt {
 public:
  enumAnswer answer = ANSWER_CANCEL;
  int asked = 0;
  std::vector<std::string> errors, infos;
  enumAnswer AskOpenRecoveryProject() override {
    ++asked;
    return answer;
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ShowInformation(const std::string& text) override { infos.push_back(text); }
};

class DownloadJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("KP_TEST_HOME");
    root = fs::path(home ? home : fs::temp_directory_path().string()) /
           ("dl_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    // The compiler is its stand-in, on this test's loader path, except for
    // the test of the whole road, which runs with the real one there.
    remote = remotetest::UseProgramRemote();

    xmlContent = "<ConfigurationFile>test</ConfigurationFile>";
    job.stagingFolder = root / "DATA";
    job.recoveryFolder = root / "RECOVERY";
    job.zipComment = "1400 4.0";
    job.phase = &phase;
    job.saveConfiguration = [this](const fs::path& xml, std::string&) {
      Write(xml, xmlContent);
      Write(xml.parent_path() / "Bitmaps" / "b1.png", "PNG");
      return true;
    };
  }

  // Opens a recovery project the way the editor's open does: unzip and read.
  bool OpenProject(const fs::path& file, std::string& xml, std::string& comment) {
    ZOvZip zip;
    const fs::path into = root / "opened";
    fs::remove_all(into);
    if (!zip.Unzip(file, into, comment)) return false;
    xml = Read(into / "PanelCraft.xml");
    return fs::exists(into / "Bitmaps" / "b1.png");
  }

  // The product's download worker inside its session, as the document's
  // download command runs it.
  int Download() {
    CDeviceCommunicator session, communicator;
    if (!session.OpenDownloadSession(job.modelName, error)) return 1;
    const int code = DoDownload(job, communicator, error);
    session.ExitDownloadSession(job.modelName);
    return code;
  }

  fs::path root, remote;
  std::string xmlContent;
  std::atomic<int> phase{0};
  tagDownloadJob job;
  CScriptedPrompt prompt;
  std::string error;
};

TEST_F(DownloadJobTest, SuccessfulDownloadReachesTheRemoteAndEmptiesTheFolders) {
  EXPECT_EQ(Download(), 0) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(Read(remote / LW_REMOTE_BINARY), "BIN:" + xmlContent);
  EXPECT_TRUE(IsEmptyFolder(job.stagingFolder));
  EXPECT_TRUE(IsEmptyFolder(job.recoveryFolder));
  EXPECT_EQ(phase.load(), DOWNLOAD_PHASE_TRANSFER);
}

// Each failure of the road shows its text and leaves a recovery project that
// opens again; the staging folder is emptied.
TEST_F(DownloadJobTest, FailedConversionOrTransferLeavesTheRecoveryProject) {
  struct Case {
    const char* name;
    std::string xml;
    std::string faults;
    std::string message;
  };
  const Case cases[] = {
      {"transfer", "<ConfigurationFile>first</ConfigurationFile>", "Transfer=-7,1,Cable pulled\n",
       "Cable pulled"},
      {"conversion", "FAIL", "", "Error 042: the source is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xmlContent = c.xml;
    Write(remote / LW_FAULT_FILE, c.faults);
    EXPECT_EQ(Download(), 1);
    EXPECT_EQ(error, c.message);
    EXPECT_FALSE(fs::exists(remote / LW_REMOTE_BINARY));
    EXPECT_TRUE(IsEmptyFolder(job.stagingFolder));
    std::string xml, comment;
    ASSERT_TRUE(OpenProject(job.recoveryFolder / RECOVERY_FILE_NAME, xml, comment));
    EXPECT_EQ(xml, c.xml);  // a later failure replaced the earlier project
    EXPECT_EQ(comment, "1400 4.0");
  }
}

// A configuration that cannot be written names its cause; nothing is left
// for recovery, since nothing was staged.
TEST_F(DownloadJobTest, SaveFailureNamesItsCause) {
  job.saveConfiguration = [](const fs::path&, std::string& why) {
    why = "A picture could not be saved: the JPG picture of 4 x 4 pixels could not be converted";
    return false;
  };
  EXPECT_EQ(Download(), 1);
  EXPECT_NE(error.find("the JPG picture of 4 x 4 pixels could not be converted"), std::string::npos)
      << error;
  EXPECT_FALSE(fs::exists(job.recoveryFolder / RECOVERY_FILE_NAME));
}

TEST_F(DownloadJobTest, RecoveryOfferFollowsTheAnswer) {
  struct Case {
    IDownloadPrompt::enumAnswer answer;
    bool opens;
    bool fileStays;
    bool opened;
  };
  const Case cases[] = {
      {IDownloadPrompt::ANSWER_YES, true, false, true},
      {IDownloadPrompt::ANSWER_YES, false, true, false},  // did not open: kept for next time
      {IDownloadPrompt::ANSWER_NO, true, false, false},
      {IDownloadPrompt::ANSWER_CANCEL, true, true, false},
  };
  const fs::path file = job.recoveryFolder / RECOVERY_FILE_NAME;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer) * 10 + c.opens);
    Write(remote / LW_FAULT_FILE, "Transfer=-7\n");
    ASSERT_EQ(Download(), 1);
    ASSERT_TRUE(fs::exists(file));
    prompt.answer = c.answer;
    int openCalls = 0;
    std::string xml;
    const bool opened = OfferRecoveryProject(job.recoveryFolder, prompt, [&](const fs::path& f) {
      ++openCalls;
      std::string comment;
      return c.opens && OpenProject(f, xml, comment);
    });
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(fs::exists(file), c.fileStays);
    EXPECT_EQ(openCalls, c.answer == IDownloadPrompt::ANSWER_YES ? 1 : 0);
    if (c.opened) {
      EXPECT_EQ(xml, xmlContent);
    }
  }
  // Without a recovery project nothing is asked.
  fs::remove(file);
  prompt.asked = 0;
  EXPECT_FALSE(OfferRecoveryProject(job.recoveryFolder, prompt, nullptr));
  EXPECT_EQ(prompt.asked, 0);
}

class CarryallJobTest : public DownloadJobTest {
 protected:
  void SetUp() override {
    DownloadJobTest::SetUp();
    fs::create_directories(root / "program");
    Write(root / "program" / "carryon", "TEMPLATE");
    Write(root / "program" / "libcarryall.so", "LIBRARY");
    cjob.params.templatePath = root / "program" / "carryon";
    cjob.params.libraryPath = root / "program" / "libcarryall.so";
    cjob.params.packagePath = (root / "Den.exe").string();
    cjob.params.firstText = "comments";
    cjob.stagingFolder = job.stagingFolder;
    cjob.saveConfiguration = job.saveConfiguration;
  }
  tagCarryallJob cjob;
};

TEST_F(CarryallJobTest, PackageCarriesTheConvertedConfiguration) {
  for (bool saveFirst : {true, false}) {
    SCOPED_TRACE(saveFirst);
    cjob.saveFirst = saveFirst;
    if (!saveFirst) {
      // The project was saved just before: its XML is already staged.
      fs::create_directories(job.stagingFolder);
      Write(job.stagingFolder / "PanelCraft.xml", xmlContent);
    }
    CDeviceCommunicator comm;
    std::string error;
    ASSERT_EQ(DoCarryall(cjob, comm, error), 0) << error;
    const std::string pkg = Read(cjob.params.packagePath);
    const std::string bin = "BIN:" + xmlContent;
    EXPECT_EQ(pkg.substr(0, 8), "TEMPLATE");
    EXPECT_EQ(pkg.substr(8 + 4 + 11 + 4, bin.size()), bin);
    EXPECT_TRUE(IsEmptyFolder(job.stagingFolder));
    fs::remove(cjob.params.packagePath);
  }
}

TEST_F(CarryallJobTest, FailuresWriteNoPackageAndEmptyTheStaging) {
  struct Case {
    const char* name;
    std::string xml;
    bool removeLibrary;
    std::string message;
  };
  const Case cases[] = {
      {"conversion", "FAIL", false, "Error 042: the source is damaged"},
      {"missing library", "<ok/>", true, STR_PACKAGE_FILES_MISSING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xmlContent = c.xml;
    if (c.removeLibrary) fs::remove(cjob.params.libraryPath);
    CDeviceCommunicator comm;
    std::string error;
    EXPECT_EQ(DoCarryall(cjob, comm, error), 1);
    EXPECT_EQ(error, c.message);
    EXPECT_FALSE(fs::exists(cjob.params.packagePath));
    EXPECT_TRUE(IsEmptyFolder(job.stagingFolder));
  }
}

// The staging folder is emptied once the package is written: a package
// named inside it would be gone as soon as it was reported done. It is
// refused, and a file of that name stays as it was.
TEST_F(CarryallJobTest, APackageNamedInsideTheStagingFolderIsRefused) {
  fs::create_directories(root / "elsewhere");
  fs::create_directory_symlink(job.stagingFolder, root / "elsewhere" / "link");
  for (const fs::path& package :
       {job.stagingFolder / "Den.exe", job.stagingFolder / "Bitmaps" / "Den.exe",
        root / "elsewhere" / "link" / "Den.exe"}) {
    SCOPED_TRACE(package.string());
    fs::create_directories(package.parent_path());
    Write(package, "OLD");
    cjob.params.packagePath = package.string();
    CDeviceCommunicator comm;
    std::string error;
    EXPECT_EQ(DoCarryall(cjob, comm, error), 1);
    EXPECT_NE(error.find("work folder"), std::string::npos) << error;
    EXPECT_EQ(Read(package), "OLD");
  }
  // Beside the staging folder is fine.
  cjob.params.packagePath = (root / "DATA.exe").string();
  CDeviceCommunicator comm;
  std::string error;
  EXPECT_EQ(DoCarryall(cjob, comm, error), 0) << error;
  EXPECT_TRUE(fs::exists(root / "DATA.exe"));
}

// The real road: the XML through libbinforge.so into the remote's folder.
TEST_F(DownloadJobTest, EndToEndThroughTheCompiler) {
#ifndef KP_HAVE_BINFORGE
  GTEST_SKIP() << "libbinforge.so is not built in this tree";
#else
  const fs::path fixture = fs::path(KP_LINKWELL_FIXTURES) / "PanelCraft.xml";
  xmlContent = Read(fixture);
  ASSERT_FALSE(xmlContent.empty());
  EXPECT_EQ(Download(), 0) << error;
  ASSERT_TRUE(fs::exists(remote / LW_REMOTE_BINARY));
  EXPECT_GT(fs::file_size(remote / LW_REMOTE_BINARY), 0u);
  EXPECT_NE(Read(remote / LW_REMOTE_BINARY), xmlContent);

  // A failed transfer of the same project leaves a recovery project that
  // opens again with the same XML.
  Write(remote / LW_FAULT_FILE, "Transfer=-7,1\n");
  EXPECT_EQ(Download(), 1);
  std::string xml, comment;
  ASSERT_TRUE(OpenProject(job.recoveryFolder / RECOVERY_FILE_NAME, xml, comment));
  EXPECT_EQ(xml, xmlContent);
#endif
}

}  // namespace
