// The document over real files: new, save as and reopen, merge, the two
// imports through the legacy translator, download into the virtual remote
// with its recovery project, the stand-alone package, and the questions of
// Save and close.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "FileSizeLimit.h"
#include "ProgramRemote.h"
#include "ShellTestHost.h"
#include "editor/model/ModelTestUtil.h"
#include "editor/model/files/FilesTestUtil.h"
#include "editor/model/files/RawArchive.h"
#include "framework/DownloadJob.h"
#include "framework/shell/core/EditorDoc.h"
#include "framework/shell/core/SessionEnd.h"
#include "framework/shell/core/ShellStrings.h"
#include "linkwell/Conversions.h"
#include "linkwell/VirtualRemote.h"
#include "logbrook/Logbrook.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/ControlPanelSettings.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PageElement.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "packrune/Packrune.h"
#include "safefile/SafeFile.h"

namespace fs = std::filesystem;
using namespace shelltest;
using namespace std::chrono_literals;

namespace {

class EditorDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = TestRoot(::testing::UnitTest::GetInstance()->current_test_info()->name());
    host = std::make_unique<CTestHost>(root);
    host->LoadSystem();
    remote = remotetest::UseProgramRemote();
  }
  void TearDown() override { host.reset(); }

  std::unique_ptr<CEditorDoc> NewDoc() {
    auto doc = std::make_unique<CEditorDoc>(*host);
    EXPECT_TRUE(doc->OnNewDocument());
    doc->SetDefaultDCT();
    doc->SetPathName(UntitledPath("", 1));
    doc->SetTitle("Untitled1");
    return doc;
  }
  // A project with every kind of element, written by the editor's own save.
  fs::path MakeProject(const std::string& name) {
    // Built through the reader's interface, as a loaded file is (not over
    // a new document's content).
    auto doc = std::make_unique<CEditorDoc>(*host);
    filestest::BuildFullConfiguration(*doc->GetDataManager(), root / "src");
    host->prompt.files.push_back((root / name).string());
    EXPECT_EQ(doc->SaveFile(true), WORKER_DONE);
    return root / name;
  }
  bool StagingEmpty() const {
    fs::path staging = host->workingFolder / "DATA";
    return !fs::exists(staging) || fs::is_empty(staging);
  }
  // A download of a new project with these faults of the remote fails and
  // the message names the cause.
  void ExpectTheFailedDownloadNames(const std::string& faults, const std::string& cause);

  fs::path root, remote;
  std::unique_ptr<CTestHost> host;
};

// The same on a machine where the compiler cannot be loaded (the test
// program runs these on their own, with nothing on the loader's path).
class EditorDocWithoutCompilerTest : public EditorDocTest {};

TEST_F(EditorDocTest, NewDocumentIsATx1400WithSystemAndHomeAndNeedsSaveAs) {
  auto doc = NewDoc();
  EXPECT_EQ(doc->GetTitleText(), "TX1400 - Untitled1");
  EXPECT_EQ(doc->GetDCT(), 1400);
  EXPECT_TRUE(doc->NeedsSaveAs());
  CDataManager* m = doc->GetDataManager();
  ASSERT_NE(m->GetSystemDevicePtr(), nullptr);
  ASSERT_NE(m->GetHomeDevicePtr(), nullptr);
  EXPECT_EQ(m->GetHomeDevicePtr()->GetDeviceType(), DEVICETYPE_HOME);
  EXPECT_EQ(m->GetHomeDevicePtr()->GetPageCount(false), 1);
  // The system device is a copy of the system configuration's, not shared.
  CDeviceElement* templ = host->GetSystemConfiguration()->GetSystemDevicePtr();
  EXPECT_NE(m->GetSystemDevicePtr(), templ);
  EXPECT_EQ(m->GetSystemDevicePtr()->GetPageCount(true), templ->GetPageCount(true));
  EXPECT_EQ(m->GetExtenderCountEx(false),
            host->GetSystemConfiguration()->GetExtenderCountEx(false) > 0 ? 1 : 0);

  doc->SetModifiedFlag(true);
  EXPECT_EQ(doc->GetTitleText(), "TX1400 - Untitled1*");
  doc->SetModifiedFlag(false);
  EXPECT_EQ(doc->GetTitleText(), "TX1400 - Untitled1");
  EXPECT_EQ(doc->GetFontSizeCount(), 13);
  EXPECT_EQ(doc->GetFontSizeAt(12), 72);
  EXPECT_THROW(doc->GetFontSizeAt(13), std::out_of_range);
}

TEST_F(EditorDocTest, SaveAsWritesAJvfThatReopensEqual) {
  auto doc = std::make_unique<CEditorDoc>(*host);
  filestest::BuildFullConfiguration(*doc->GetDataManager(), root / "src");
  doc->SetModifiedFlag(true);
  // A name without extension gets ".jvf".
  host->prompt.files.push_back((root / "project").string());
  doc->OnFileSaveAs();
  const fs::path saved = root / "project.jvf";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_FALSE(doc->NeedsSaveAs());
  EXPECT_EQ(doc->GetPathName(), saved.string());
  EXPECT_EQ(doc->GetTitleText(), "TX1400 - project.jvf");
  ASSERT_EQ(host->recent.size(), 1u);
  EXPECT_EQ(host->recent[0], saved.string());
  EXPECT_EQ(host->session.Get(), 0);
  EXPECT_TRUE(StagingEmpty());

  auto reopened = std::make_unique<CEditorDoc>(*host);
  ASSERT_TRUE(reopened->OnOpenDocument(saved.string())) << reopened->GetErrorText();
  EXPECT_EQ(filestest::Dump(*reopened->GetDataManager()), filestest::Dump(*doc->GetDataManager()));
  EXPECT_FALSE(reopened->NeedsSaveAs());
  EXPECT_TRUE(StagingEmpty());
}

TEST_F(EditorDocTest, SaveOfANewDocumentAsksForANameAndCancelChangesNothing) {
  auto doc = NewDoc();
  doc->SetModifiedFlag(true);
  host->prompt.files.push_back("");  // cancel the dialog
  doc->OnFileSave();
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(doc->NeedsSaveAs());
  EXPECT_EQ(host->prompt.choices.size(), 1u);
  EXPECT_TRUE(host->prompt.messages.empty());
  EXPECT_EQ(host->session.Get(), 0);
}

TEST_F(EditorDocTest, SaveOverAReadOnlyProjectFailsAndKeepsIt) {
  const fs::path project = MakeProject("ro.jvf");
  const std::string before = filestest::ReadText(project);
  ::chmod(project.c_str(), 0444);
  auto doc = std::make_unique<CEditorDoc>(*host);
  ASSERT_TRUE(doc->OnOpenDocument(project.string()));
  doc->SetModifiedFlag(true);
  host->prompt.files.push_back(project.string());
  EXPECT_EQ(doc->SaveFile(true), WORKER_FAILED);
  EXPECT_EQ(doc->GetErrorText(), ShellString(IDS_READ_ONLY));
  EXPECT_EQ(filestest::ReadText(project), before);
  EXPECT_TRUE(doc->IsModified());
  ::chmod(project.c_str(), 0644);
}

// A command that notes on which thread the history lets it go, and whether
// the configuration had been written by then.
class CProbeCommand : public CCommand {
 public:
  struct tagSeen {
    std::thread::id thread;
    bool xmlWritten = false;
    int released = 0;
  };
  CProbeCommand(tagSeen& seen, fs::path xml)
      : CCommand("Probe"), m_seen(seen), m_xml(std::move(xml)) {}
  ~CProbeCommand() override {
    m_seen.thread = std::this_thread::get_id();
    m_seen.xmlWritten = fs::exists(m_xml);
    ++m_seen.released;
  }
  enumUpdateHint GetHint() const override { return HINT_NONE; }
  bool Execute() override { return true; }
  bool Undo() override { return true; }
  bool Redo() override { return true; }

 private:
  tagSeen& m_seen;
  fs::path m_xml;
};

// The save clears the history once the staging folder is ready and before
// the configuration is written, and does it on the thread that started the
// save: the UI thread asks the history for the Undo menu meanwhile. Whether
// the save runs behind a dialog's loop or its starter just waits.
TEST_F(EditorDocTest, ASaveClearsTheHistoryOnTheStartingThreadBeforeItWrites) {
  // Stands for the progress dialog: polls as its timer does and updates the
  // Undo menu item while the worker runs.
  struct CPollingRunner : IWorkerRunner {
    int polls = 0;
    int RunWorker(CEditorDoc& d, int, CDocWorker& worker) override {
      worker.Resume();
      while (!worker.IsDone()) {
        worker.RunPendingTask();
        if (CCommandList* history = d.GetCommandHistory()) {
          (void)history->CanUndo();
          (void)history->GetUndoMenuText();
        }
        ++polls;
        std::this_thread::sleep_for(1ms);
      }
      return worker.Wait();
    }
  } polling;
  const struct {
    const char* name;
    IWorkerRunner* runner;
  } cases[] = {{"no dialog", nullptr}, {"dialog loop", &polling}};
  const fs::path xml = host->workingFolder / "DATA" / "PanelCraft.xml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = NewDoc();
    host->runner = c.runner;
    CProbeCommand::tagSeen seen;
    ASSERT_TRUE(
        doc->GetCommandHistory()->ExecuteCommand(std::make_unique<CProbeCommand>(seen, xml), true));
    doc->SetModifiedFlag(true);

    // A staging folder that cannot be made: nothing is written, Undo stays.
    fs::remove_all(host->workingFolder / "DATA");
    filestest::WriteText(host->workingFolder / "DATA", "in the way");
    host->prompt.files.push_back((root / "probe.jvf").string());
    EXPECT_EQ(doc->SaveFile(true), WORKER_FAILED);
    EXPECT_EQ(seen.released, 0);
    EXPECT_TRUE(doc->GetCommandHistory()->CanUndo());
    fs::remove(host->workingFolder / "DATA");

    host->prompt.files.push_back((root / "probe.jvf").string());
    EXPECT_EQ(doc->SaveFile(true), WORKER_DONE);
    host->runner = nullptr;
    EXPECT_EQ(seen.released, 1);
    EXPECT_EQ(seen.thread, std::this_thread::get_id());
    EXPECT_FALSE(seen.xmlWritten);
    EXPECT_FALSE(doc->GetCommandHistory()->CanUndo());
    EXPECT_EQ(doc->GetCommandHistory()->GetCount(), 0);
  }
  EXPECT_GT(polling.polls, 0);
}

// The save's compaction deletes devices marked deleted while the UI thread
// goes on drawing the device tree from the model. Every change is made on
// the UI thread before the worker writes; ThreadSanitizer (scripts/tsan)
// and AddressSanitizer see the two threads meet only in reads.
TEST_F(EditorDocTest, ASaveChangesTheModelOnlyOnTheThreadThatReadsIt) {
  // Stands for the progress dialog's loop: the device tree repaints from the
  // model while the worker runs.
  struct CReadingRunner : IWorkerRunner {
    int reads = 0;
    std::size_t labels = 0;
    int RunWorker(CEditorDoc& d, int, CDocWorker& worker) override {
      worker.Resume();
      while (!worker.IsDone()) {
        worker.RunPendingTask();
        CDataManager* m = d.GetDataManager();
        for (int i = 0; i < m->GetDeviceCountEx(true); ++i) {
          CDeviceElement* device = m->GetDeviceAt(i, true);
          labels += device->GetLabel().size() + (device->IsDeleted() ? 1 : 0);
          for (int p = 0; p < device->GetPageCount(true); ++p)
            labels += device->GetPage(p, true)->GetLabel().size();
        }
        ++reads;
        std::this_thread::yield();
      }
      return worker.Wait();
    }
  } reading;
  auto doc = NewDoc();
  CDataManager& m = *doc->GetDataManager();
  std::vector<CDeviceElement*> marked;
  for (int i = 0; i < 40; ++i) {
    CDeviceElement* device = m.CreateDevice(true);
    ASSERT_NE(device, nullptr);
    device->SetLabel("Device " + std::to_string(i));
    CPageElement* page = m.CreatePage();
    page->SetLabel("Page of " + std::to_string(i));
    device->AddPage(page);
    m.AppendDevice(device);
    if (i % 2 == 0) marked.push_back(device);
  }
  for (CDeviceElement* device : marked) device->SetDeleted(true, false);
  const int kept = m.GetDeviceCountEx(true) - static_cast<int>(marked.size());
  host->runner = &reading;
  host->prompt.files.push_back((root / "compacted.jvf").string());
  EXPECT_EQ(doc->SaveFile(true), WORKER_DONE) << doc->GetErrorText();
  host->runner = nullptr;
  EXPECT_GT(reading.reads, 0);
  EXPECT_EQ(m.GetDeviceCountEx(true), kept);
  // What was written holds the devices that stayed, and only those.
  auto reopened = std::make_unique<CEditorDoc>(*host);
  ASSERT_TRUE(reopened->OnOpenDocument((root / "compacted.jvf").string()));
  EXPECT_EQ(reopened->GetDataManager()->GetDeviceCountEx(true), kept);
}

TEST_F(EditorDocTest, AFailedSaveKeepsTheOldProject) {
  const fs::path project = MakeProject("keep.jvf");
  const std::string before = filestest::ReadText(project);
  auto doc = std::make_unique<CEditorDoc>(*host);
  ASSERT_TRUE(doc->OnOpenDocument(project.string()));
  doc->SetModifiedFlag(true);
  // A staging folder that cannot be made (a file stands in its way).
  fs::remove_all(host->workingFolder / "DATA");
  filestest::WriteText(host->workingFolder / "DATA", "in the way");
  doc->OnFileSave();
  EXPECT_TRUE(host->prompt.Saw(IDS_SAVE_FAILED));
  EXPECT_EQ(filestest::ReadText(project), before);
  EXPECT_TRUE(doc->IsModified());
  fs::remove(host->workingFolder / "DATA");
}

// A save that fails on a picture says which picture and why, the same way
// at every try, and gives no advice about the folder, which is writable.
TEST_F(EditorDocTest, ASaveThatFailsOnAPictureNamesThePictureNotTheFolder) {
  auto doc = std::make_unique<CEditorDoc>(*host);
  filestest::BuildFullConfiguration(*doc->GetDataManager(), root / "src", [](int i) {
    return i == 0 ? modeltest::MakeBmp(700, 700, 24, 0x102030)
                  : modeltest::MakeBmp(5, 5, 24, 0x405060);
  });
  std::vector<std::string> texts;
  for (int attempt = 0; attempt < 2; ++attempt) {
    host->prompt.files.push_back((root / "big.jvf").string());
    // The picture (1.4 MB) is larger than a file may grow; the XML is not.
    CFileSizeLimit limit(512 * 1024);
    ASSERT_TRUE(limit.ok());
    EXPECT_EQ(doc->SaveFile(true), WORKER_FAILED);
    texts.push_back(doc->GetErrorText());
  }
  EXPECT_NE(texts[0].find("A picture could not be saved: the BMP picture of 700 x 700 pixels"),
            std::string::npos)
      << texts[0];
  EXPECT_EQ(texts[0].find("a folder you may write"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[1], texts[0]);
  EXPECT_FALSE(fs::exists(root / "big.jvf"));
}

TEST_F(EditorDocTest, SaveModifiedAnswers) {
  auto doc = NewDoc();
  EXPECT_TRUE(doc->SaveModified());  // not modified: no question
  EXPECT_TRUE(host->prompt.messages.empty());

  doc->SetModifiedFlag(true);
  host->prompt.answers = {IShellPrompt::ANSWER_CANCEL};
  EXPECT_FALSE(doc->SaveModified());
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(host->prompt.messages.back().text, "Save the changes to Untitled1?");

  host->prompt.answers = {IShellPrompt::ANSWER_NO};
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_FALSE(doc->IsModified());

  doc->SetModifiedFlag(true);
  host->prompt.answers = {IShellPrompt::ANSWER_YES};
  host->prompt.files.push_back((root / "answered.jvf").string());
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_TRUE(fs::exists(root / "answered.jvf"));
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(EditorDocTest, MergeMarksModifiedAndKeepsUndo) {
  const fs::path other = MakeProject("other.jvf");
  auto doc = NewDoc();
  CDataManager* m = doc->GetDataManager();
  CDeviceElement* added = m->CreateDevice(true);
  ASSERT_TRUE(doc->GetCommandHistory()->ExecuteCommand(
      std::make_unique<CDeviceInsertCommand>(added, nullptr, m), true));
  ASSERT_EQ(doc->GetCommandHistory()->GetDoneCount(), 1);
  const int devicesBefore = m->GetDeviceCount();
  doc->SetModifiedFlag(false);

  struct CView : IDocumentView {
    int rebuilt = 0;
    void OnDocumentUpdate(void*, int hint, void*) override {
      rebuilt += hint == HINT_DOCUMENT_REBUILT;
    }
  } view;
  doc->AddDocumentView(&view);
  EXPECT_EQ(doc->MergeFile(other.string()), WORKER_DONE) << doc->GetErrorText();
  EXPECT_TRUE(doc->IsModified());
  EXPECT_GT(m->GetDeviceCount(), devicesBefore);
  EXPECT_EQ(doc->GetCommandHistory()->GetDoneCount(), 1);
  EXPECT_EQ(doc->GetCommandHistory()->GetCount(), 1);
  EXPECT_TRUE(doc->GetCommandHistory()->CanUndo());
  EXPECT_EQ(view.rebuilt, 1);
  EXPECT_TRUE(StagingEmpty());
  doc->RemoveDocumentView(&view);
}

TEST_F(EditorDocTest, OpenOfAFileWithAnUnknownXmlVersionFailsWithItsMessage) {
  fs::path staging = root / "bad";
  filestest::WriteText(staging / "PanelCraft.xml", "<ConfigurationFile/>");
  ZOvZip zip;
  ASSERT_TRUE(zip.Zip(staging, root / "bad.jvf", CProjectFile::FormatZipComment(1400, 9, 9)));
  auto doc = std::make_unique<CEditorDoc>(*host);
  EXPECT_FALSE(doc->OnOpenDocument((root / "bad.jvf").string()));
  EXPECT_FALSE(host->prompt.messages.empty());
  EXPECT_TRUE(StagingEmpty());
  // The load body on its own: string 33022, staging empty.
  EXPECT_EQ(doc->DoLoad((root / "bad.jvf").string(), DOCOP_LOAD), WORKER_FAILED);
  EXPECT_EQ(doc->GetErrorText(), FileMessageText(IDS_OPEN_UNSUPPORTED));
  EXPECT_TRUE(StagingEmpty());
}

// The same damaged archives through each of the document's ways in, as the
// user starts them: each is refused with a message, the configuration stays
// as it was, nothing is written outside the staging folder, the staging
// folder is left empty and the file itself is untouched.
TEST_F(EditorDocTest, DamagedArchivesAreRefusedAlikeByOpenMergeAndImport) {
  enum Path { OPEN, MERGE, IMPORT };
  struct Way {
    Path path;
    const char* name;
    std::string comment;  // a comment the path's check accepts
  };
  const Way ways[] = {{OPEN, "open", CProjectFile::FormatZipComment(1400, 4, 1)},
                      {MERGE, "merge", CProjectFile::FormatZipComment(1400, 4, 1)},
                      {IMPORT, "import", CProjectFile::FormatZipComment(3, 3, 1)}};
  const std::string xml = "<ConfigurationFile/>";
  struct Damage {
    const char* name;
    bool keepComment;  // the path's good comment, else a broken one
    std::vector<std::pair<std::string, std::string>> entries;
  };
  const Damage damages[] = {
      {"no project XML", true, {{"Bitmaps/a.bmp", "BM"}, {"readme.txt", "x"}}},
      {"wrong comment", false, {{"PanelCraft.xml", xml}}},
      {"entry leaving the folder", true, {{"PanelCraft.xml", xml}, {"../escaped.txt", "owned"}}},
  };
  for (const Way& way : ways) {
    for (const Damage& damage : damages) {
      SCOPED_TRACE(std::string(way.name) + ": " + damage.name);
      const fs::path file =
          filestest::RawArchive(root / "damaged.jvf", damage.entries,
                                damage.keepComment ? way.comment : std::string("Kind:garbage"));
      const std::string bytes = filestest::ReadText(file);
      auto doc = NewDoc();
      const std::string before = filestest::Dump(*doc->GetDataManager());
      host->prompt.messages.clear();
      switch (way.path) {
        case OPEN:
          EXPECT_FALSE(doc->OnOpenDocument(file.string()));
          EXPECT_FALSE(host->prompt.messages.empty());
          break;
        case MERGE:
          EXPECT_NE(doc->MergeFile(file.string()), WORKER_DONE);
          EXPECT_FALSE(host->prompt.messages.empty());
          EXPECT_FALSE(doc->IsModified());
          break;
        case IMPORT:
          // The import's caller shows the error text.
          EXPECT_EQ(doc->ImportMVF(file.string()), WORKER_FAILED);
          EXPECT_FALSE(doc->GetErrorText().empty());
          break;
      }
      if (!host->prompt.messages.empty()) {
        EXPECT_FALSE(host->prompt.messages.back().text.empty());
      }
      EXPECT_EQ(filestest::Dump(*doc->GetDataManager()), before);
      EXPECT_TRUE(StagingEmpty());
      EXPECT_FALSE(fs::exists(host->workingFolder / "escaped.txt"));
      EXPECT_EQ(filestest::ReadText(file), bytes);
    }
  }
}

// The load reads the archive its check looked at: a file replaced on disk
// between the check and the load does not slip in.
TEST_F(EditorDocTest, OpenReadsTheArchiveThatWasChecked) {
  const fs::path first = MakeProject("first.jvf");
  auto model = std::make_unique<CEditorDoc>(*host);
  ASSERT_TRUE(model->OnOpenDocument(first.string()));
  const std::string expected = filestest::Dump(*model->GetDataManager());
  // Another archive, without a configuration, takes the file's place once
  // the check has passed (the open's status text comes between the two).
  fs::path other = root / "other_src";
  filestest::WriteText(other / "readme.txt", "not a project");
  ASSERT_TRUE(ZOvZip().Zip(other, root / "other.jvf", CProjectFile::FormatZipComment(1400, 4, 1)));
  bool swapped = false;
  host->onStatus = [&] {
    if (!swapped) fs::rename(root / "other.jvf", first);
    swapped = true;
  };
  auto doc = std::make_unique<CEditorDoc>(*host);
  ASSERT_TRUE(doc->OnOpenDocument(first.string())) << doc->GetErrorText();
  host->onStatus = nullptr;
  EXPECT_TRUE(swapped);
  EXPECT_EQ(filestest::Dump(*doc->GetDataManager()), expected);
  EXPECT_TRUE(StagingEmpty());
  // Opened afresh, the replaced file is refused.
  auto again = std::make_unique<CEditorDoc>(*host);
  EXPECT_FALSE(again->OnOpenDocument(first.string()));
}

// The start's open begun before the windows: a project the checks pass
// loads on its own and is taken up by the open of the same path, as an
// open from the start reads it; one whose check would speak begins nothing
// and says it once, at the open; a begun open never taken up ends quietly.
TEST_F(EditorDocTest, AnOpenBegunAheadLoadsQuietlyAndOneThatWouldSpeakWaitsForTheOpen) {
  const fs::path good = MakeProject("ahead.jvf");
  auto plain = std::make_unique<CEditorDoc>(*host);
  ASSERT_TRUE(plain->OnOpenDocument(good.string()));
  const std::string expected = filestest::Dump(*plain->GetDataManager());
  plain.reset();
  fs::path staging = root / "newer";
  filestest::WriteText(staging / "PanelCraft.xml", "<ConfigurationFile/>");
  ASSERT_TRUE(
      ZOvZip().Zip(staging, root / "newer.jvf", CProjectFile::FormatZipComment(1400, 4, 7)));
  struct Case {
    std::string file;
    bool begun;
    bool opened;
    std::vector<int> said;  // at the open, in order
  };
  const Case cases[] = {
      {"ahead.jvf", true, true, {}},
      {"missing.jvf", false, false, {33304}},
      // A newer minor version is asked about (and No refuses it).
      {"newer.jvf", false, false, {33110}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    host->prompt.messages.clear();
    const std::string path = (root / c.file).string();
    auto doc = std::make_unique<CEditorDoc>(*host);
    EXPECT_EQ(doc->BeginQuietOpen(path), c.begun);
    EXPECT_TRUE(host->prompt.messages.empty());
    if (!c.said.empty() && c.said.front() == 33110) host->prompt.answers.push_back(7);
    EXPECT_EQ(doc->OnOpenDocument(path), c.opened);
    std::vector<int> said;
    for (const auto& m : host->prompt.messages) said.push_back(m.id);
    EXPECT_EQ(said, c.said);
    if (c.opened) {
      EXPECT_EQ(filestest::Dump(*doc->GetDataManager()), expected);
      EXPECT_EQ(doc->GetPathName(), path);
      EXPECT_FALSE(doc->IsWorkerRunning());
    }
    EXPECT_TRUE(StagingEmpty());
  }
  // Begun, then dropped before any open takes it up: the load ends first.
  auto dropped = std::make_unique<CEditorDoc>(*host);
  ASSERT_TRUE(dropped->BeginQuietOpen(good.string()));
  dropped.reset();
  // An open of another path than the begun one checks and loads that one.
  auto other = std::make_unique<CEditorDoc>(*host);
  ASSERT_TRUE(other->BeginQuietOpen(good.string()));
  host->prompt.messages.clear();
  EXPECT_FALSE(other->OnOpenDocument((root / "missing.jvf").string()));
  ASSERT_EQ(host->prompt.messages.size(), 1u);
  EXPECT_EQ(host->prompt.messages[0].id, 33304);
}

// The damaged projects of the save and download tables: the three that
// the reads refuse, and a file that is no archive at all.
struct tagDamage {
  const char* name;
  bool keepComment;  // a good comment, else a broken one
  std::vector<std::pair<std::string, std::string>> entries;
  bool archive = true;
};

std::vector<tagDamage> DamagedProjects() {
  const std::string xml = "<ConfigurationFile/>";
  return {
      {"no project XML", true, {{"Bitmaps/a.bmp", "BM"}, {"readme.txt", "x"}}},
      {"wrong comment", false, {{"PanelCraft.xml", xml}}},
      {"entry leaving the folder", true, {{"PanelCraft.xml", xml}, {"../escaped.txt", "owned"}}},
      {"not an archive", true, {}, false},
  };
}

fs::path WriteDamaged(const fs::path& file, const tagDamage& damage) {
  if (!damage.archive) {
    filestest::WriteText(file, "PK\x03\x04 plainly not an archive");
    return file;
  }
  return filestest::RawArchive(file, damage.entries,
                               damage.keepComment ? CProjectFile::FormatZipComment(1400, 4, 1)
                                                  : std::string("Kind:garbage"));
}

std::set<std::string> EntryNames(const fs::path& file) {
  std::set<std::string> names;
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
  if (!z) return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
    names.insert(zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
  zip_discard(z);
  return names;
}

// The entry names with image numbers left out (a save numbers the images
// afresh): what kinds of file a project holds, and how many of each.
std::multiset<std::string> EntryKinds(const fs::path& file) {
  std::multiset<std::string> kinds;
  for (std::string name : EntryNames(file)) {
    const std::size_t at = name.find("Bitmap_id");
    if (at != std::string::npos) {
      std::size_t end = at + 9;
      while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
      name.replace(at + 9, end - at - 9, "#");
    }
    kinds.insert(name);
  }
  return kinds;
}

std::string CommentOf(const fs::path& file) {
  std::string comment;
  ZOvZip().GetZipComment(file, comment);
  return comment;
}

// Every name under the folder (links not followed) with what it holds: a
// file's bytes, a link's target, "/" for a folder.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(e.path(), folder).generic_string();
    if (e.is_symlink())
      out[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      out[name] = "/";
    else
      out[name] = filestest::ReadText(e.path());
  }
  return out;
}

std::vector<std::string> PartFiles(const fs::path& folder) {
  std::vector<std::string> parts;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".part") != std::string::npos)
      parts.push_back(e.path().filename().string());
  return parts;
}

// A save never reads the file it replaces: a damaged or foreign archive
// under the project's name is replaced by a sound project that holds the
// configuration and nothing of the old archive.
TEST_F(EditorDocTest, SaveOverADamagedProjectWritesASoundOne) {
  const fs::path full = MakeProject("full.jvf");
  const std::multiset<std::string> entries = EntryKinds(full);
  ASSERT_EQ(entries.count("PanelCraft.xml"), 1u);
  ASSERT_EQ(entries.count("Bitmaps/Bitmap_id#.bmp"), 2u);
  for (const tagDamage& damage : DamagedProjects()) {
    SCOPED_TRACE(damage.name);
    const fs::path target = root / "target.jvf";
    fs::copy_file(full, target, fs::copy_options::overwrite_existing);
    auto doc = std::make_unique<CEditorDoc>(*host);
    ASSERT_TRUE(doc->OnOpenDocument(target.string()));
    const std::string before = filestest::Dump(*doc->GetDataManager());
    // Another program leaves a damaged archive under the project's name.
    WriteDamaged(target, damage);
    doc->SetModifiedFlag(true);
    host->prompt.messages.clear();
    doc->OnFileSave();
    EXPECT_TRUE(host->prompt.messages.empty());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), target.string());
    EXPECT_EQ(filestest::Dump(*doc->GetDataManager()), before);
    EXPECT_EQ(EntryKinds(target), entries);
    EXPECT_EQ(CommentOf(target), doc->GetZipComment());
    EXPECT_TRUE(PartFiles(root).empty());
    EXPECT_TRUE(StagingEmpty());
    EXPECT_FALSE(fs::exists(host->workingFolder / "escaped.txt"));
    EXPECT_FALSE(fs::exists(root / "escaped.txt"));
    auto reopened = std::make_unique<CEditorDoc>(*host);
    ASSERT_TRUE(reopened->OnOpenDocument(target.string())) << reopened->GetErrorText();
    EXPECT_EQ(filestest::Dump(*reopened->GetDataManager()), before);
  }
}

// Links planted in the save's folders: the save writes only into the
// staging folder and beside the project, never through a link. Where it
// cannot do that it fails, and then the old project, the document's name
// and its modified mark stay, and no file anywhere has changed.
TEST_F(EditorDocTest, ASaveWritesNothingThroughPlantedLinks) {
  enum Plant { STAGING_LINK, STAGING_BITMAPS_LINK, STAGING_XML_LINK, PROJECT_LINK, TARGET_FOLDER };
  struct Case {
    Plant plant;
    const char* name;
    bool done;
  };
  const Case cases[] = {
      {STAGING_LINK, "staging folder is a link elsewhere", false},
      {STAGING_BITMAPS_LINK, "staging Bitmaps is a link elsewhere", true},
      {STAGING_XML_LINK, "staging XML is a link to a file elsewhere", true},
      {PROJECT_LINK, "project is a link to a file elsewhere", true},
      {TARGET_FOLDER, "Save As names a folder", false},
  };
  const fs::path full = MakeProject("full.jvf");
  const fs::path staging = host->workingFolder / "DATA";
  const fs::path elsewhere = root / "elsewhere";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(elsewhere);
    filestest::WriteText(elsewhere / "keep.txt", "keep");
    filestest::WriteText(elsewhere / "PanelCraft.xml", "not mine");
    const fs::path project = root / "project.jvf";
    fs::remove(project);
    fs::copy_file(full, project);
    auto doc = std::make_unique<CEditorDoc>(*host);
    ASSERT_TRUE(doc->OnOpenDocument(project.string()));
    const std::string before = filestest::Dump(*doc->GetDataManager());
    doc->SetModifiedFlag(true);
    const std::string title = doc->GetTitleText();
    fs::remove_all(staging);
    fs::create_directories(staging);
    fs::path target = project;
    switch (c.plant) {
      case STAGING_LINK:
        fs::remove(staging);
        fs::create_directory_symlink(elsewhere, staging);
        break;
      case STAGING_BITMAPS_LINK:
        fs::create_directory_symlink(elsewhere, staging / "Bitmaps");
        break;
      case STAGING_XML_LINK:
        fs::create_symlink(elsewhere / "PanelCraft.xml", staging / "PanelCraft.xml");
        break;
      case PROJECT_LINK:
        fs::copy_file(project, elsewhere / "linked.jvf");
        fs::remove(project);
        fs::create_symlink(elsewhere / "linked.jvf", project);
        break;
      case TARGET_FOLDER:
        target = root / "folder.jvf";
        fs::remove_all(target);
        filestest::WriteText(target / "inside.txt", "inside");
        break;
    }
    const std::map<std::string, std::string> elsewhereBefore = Snapshot(elsewhere);
    std::map<std::string, std::string> rootBefore = Snapshot(root);
    host->prompt.messages.clear();
    if (c.plant == TARGET_FOLDER) {
      host->prompt.files.push_back(target.string());
      doc->OnFileSaveAs();
    } else {
      doc->OnFileSave();
    }
    EXPECT_EQ(Snapshot(elsewhere), elsewhereBefore);
    EXPECT_TRUE(PartFiles(root).empty());
    EXPECT_EQ(filestest::Dump(*doc->GetDataManager()), before);
    if (c.done) {
      EXPECT_TRUE(host->prompt.messages.empty());
      EXPECT_FALSE(doc->IsModified());
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(project)));
      EXPECT_TRUE(StagingEmpty());
      auto reopened = std::make_unique<CEditorDoc>(*host);
      ASSERT_TRUE(reopened->OnOpenDocument(project.string())) << reopened->GetErrorText();
      EXPECT_EQ(filestest::Dump(*reopened->GetDataManager()), before);
    } else {
      EXPECT_TRUE(host->prompt.Saw(IDS_SAVE_FAILED));
      EXPECT_TRUE(doc->IsModified());
      EXPECT_EQ(doc->GetPathName(), project.string());
      EXPECT_EQ(doc->GetTitleText(), title);
      // The registry keeps the folder the dialog last chose; no file but
      // that changed.
      std::map<std::string, std::string> rootAfter = Snapshot(root);
      rootBefore.erase("registry.ini");
      rootAfter.erase("registry.ini");
      EXPECT_EQ(rootAfter, rootBefore);
    }
    fs::remove_all(staging);
    fs::remove_all(root / "folder.jvf");
  }
}

// The download's own reading of a project is the recovery project offered
// at the next start. A damaged one is refused exactly as an open of the
// same file is, and kept; a download of a document (one that has just
// refused to merge that file) replaces it with a sound project that holds
// the document's configuration and nothing of the damaged archive.
TEST_F(EditorDocTest, DamagedRecoveryProjectsAreRefusedLikeAnOpenAndADownloadReplacesThem) {
  const fs::path full = MakeProject("full.jvf");
  const fs::path recoveryFolder = host->workingFolder / "RECOVERY";
  const fs::path recovery = recoveryFolder / "Recovery.jvf";
  struct CPrompt : IDownloadPrompt {
    enumAnswer answer = ANSWER_YES;
    enumAnswer AskOpenRecoveryProject() override { return answer; }
    void ShowError(const std::string&) override {}
    void ShowInformation(const std::string&) override {}
  } prompt;
  // What the start-up does with a Yes.
  std::unique_ptr<CEditorDoc> recovered;
  auto open = [&](const fs::path& p) {
    recovered = std::make_unique<CEditorDoc>(*host);
    if (recovered->OnOpenDocument(p.string())) return true;
    recovered.reset();
    return false;
  };
  auto shown = [&] {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& m : host->prompt.messages) out.emplace_back(m.id, m.text);
    return out;
  };
  // The messages name the file: the same refusal names another one.
  auto naming = [](std::vector<std::pair<int, std::string>> messages, const fs::path& file) {
    for (auto& m : messages)
      for (auto at = m.second.find(file.string()); at != std::string::npos;
           at = m.second.find(file.string()))
        m.second.replace(at, file.string().size(), "<file>");
    return messages;
  };
  // Every download fails: the remote refuses each transfer.
  filestest::WriteText(remote / linkwell::LW_FAULT_FILE, "Transfer=-7\n");
  for (const tagDamage& damage : DamagedProjects()) {
    SCOPED_TRACE(damage.name);
    fs::remove_all(recoveryFolder);
    fs::create_directories(recoveryFolder);
    WriteDamaged(recovery, damage);
    const std::string bytes = filestest::ReadText(recovery);
    const fs::path same = WriteDamaged(root / "same.jvf", damage);
    const std::string sameBytes = filestest::ReadText(same);
    host->prompt.messages.clear();
    EXPECT_FALSE(std::make_unique<CEditorDoc>(*host)->OnOpenDocument(same.string()));
    const auto refusal = shown();
    ASSERT_FALSE(refusal.empty());

    host->prompt.messages.clear();
    EXPECT_FALSE(OfferRecoveryProject(recoveryFolder, prompt, open));
    EXPECT_EQ(recovered, nullptr);
    EXPECT_EQ(naming(shown(), recovery), naming(refusal, same));
    EXPECT_EQ(filestest::ReadText(recovery), bytes);  // kept for the user
    EXPECT_TRUE(StagingEmpty());
    EXPECT_FALSE(fs::exists(host->workingFolder / "escaped.txt"));

    auto doc = std::make_unique<CEditorDoc>(*host);
    ASSERT_TRUE(doc->OnOpenDocument(full.string()));
    const std::string before = filestest::Dump(*doc->GetDataManager());
    EXPECT_NE(doc->MergeFile(same.string()), WORKER_DONE);
    EXPECT_FALSE(doc->IsModified());
    host->prompt.messages.clear();
    EXPECT_EQ(doc->OnFileDownload(), WORKER_FAILED);
    EXPECT_TRUE(host->prompt.Saw(IDS_DOWNLOAD_FAILED));
    EXPECT_FALSE(fs::exists(remote / "default.bin"));
    EXPECT_EQ(filestest::Dump(*doc->GetDataManager()), before);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), full.string());
    EXPECT_TRUE(StagingEmpty());
    EXPECT_EQ(EntryKinds(recovery), EntryKinds(full));
    EXPECT_EQ(CommentOf(recovery), doc->GetZipComment());
    EXPECT_FALSE(fs::exists(host->workingFolder / "escaped.txt"));
    EXPECT_EQ(filestest::ReadText(same), sameBytes);

    EXPECT_TRUE(OfferRecoveryProject(recoveryFolder, prompt, open));
    ASSERT_NE(recovered, nullptr);
    EXPECT_EQ(filestest::Dump(*recovered->GetDataManager()), before);
    EXPECT_FALSE(fs::exists(recovery));
    EXPECT_TRUE(StagingEmpty());
    recovered.reset();
  }
}

// Links planted in the download's folders: nothing is written through
// them, and the download still runs its course (here: a transfer that
// fails, so a recovery project is due).
TEST_F(EditorDocTest, ADownloadWritesNothingThroughPlantedLinks) {
  enum Plant { RECOVERY_FILE_LINK, RECOVERY_FOLDER_LINK, STAGING_BITMAPS_LINK };
  struct Case {
    Plant plant;
    const char* name;
    bool recoveryWritten;
  };
  const Case cases[] = {
      {RECOVERY_FILE_LINK, "recovery project is a link to a file elsewhere", true},
      {RECOVERY_FOLDER_LINK, "recovery folder is a link elsewhere", false},
      {STAGING_BITMAPS_LINK, "staging Bitmaps is a link elsewhere", true},
  };
  const fs::path full = MakeProject("full.jvf");
  const fs::path recoveryFolder = host->workingFolder / "RECOVERY";
  const fs::path staging = host->workingFolder / "DATA";
  const fs::path elsewhere = root / "elsewhere";
  filestest::WriteText(remote / linkwell::LW_FAULT_FILE, "Transfer=-7\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(elsewhere);
    fs::remove_all(recoveryFolder);
    fs::remove_all(staging);
    filestest::WriteText(elsewhere / "keep.txt", "keep");
    fs::copy_file(full, elsewhere / "Recovery.jvf");
    switch (c.plant) {
      case RECOVERY_FILE_LINK:
        fs::create_directories(recoveryFolder);
        fs::create_symlink(elsewhere / "Recovery.jvf", recoveryFolder / "Recovery.jvf");
        break;
      case RECOVERY_FOLDER_LINK:
        fs::create_directory_symlink(elsewhere, recoveryFolder);
        break;
      case STAGING_BITMAPS_LINK:
        fs::create_directories(staging);
        fs::create_directory_symlink(elsewhere, staging / "Bitmaps");
        break;
    }
    const std::map<std::string, std::string> elsewhereBefore = Snapshot(elsewhere);
    auto doc = std::make_unique<CEditorDoc>(*host);
    ASSERT_TRUE(doc->OnOpenDocument(full.string()));
    const std::string before = filestest::Dump(*doc->GetDataManager());
    EXPECT_EQ(doc->OnFileDownload(), WORKER_FAILED);
    EXPECT_TRUE(host->prompt.Saw(IDS_DOWNLOAD_FAILED));
    EXPECT_EQ(Snapshot(elsewhere), elsewhereBefore);
    EXPECT_EQ(filestest::Dump(*doc->GetDataManager()), before);
    EXPECT_TRUE(StagingEmpty());
    const fs::path recovery = recoveryFolder / "Recovery.jvf";
    if (c.recoveryWritten) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(recovery)));
      EXPECT_EQ(EntryKinds(recovery), EntryKinds(full));
    }
  }
}

// A file in the staging folder, which every document worker empties: the
// ways in and the save refuse it with a message and leave it as it was.
TEST_F(EditorDocTest, AFileInTheStagingFolderIsRefusedAndKept) {
  const fs::path full = MakeProject("full.jvf");
  const fs::path inside = host->workingFolder / "DATA" / "inside.jvf";
  enum Way { OPEN, MERGE, IMPORT_LEGACY, SAVE_AS };
  for (Way way : {OPEN, MERGE, IMPORT_LEGACY, SAVE_AS}) {
    SCOPED_TRACE(static_cast<int>(way));
    fs::create_directories(inside.parent_path());
    fs::copy_file(full, inside, fs::copy_options::overwrite_existing);
    const std::string bytes = filestest::ReadText(inside);
    auto doc = NewDoc();
    const std::string before = filestest::Dump(*doc->GetDataManager());
    const std::string path = doc->GetPathName();
    host->prompt.messages.clear();
    int failedMessage = 0;
    switch (way) {
      case OPEN:
        EXPECT_FALSE(doc->OnOpenDocument(inside.string()));
        failedMessage = IDS_OPEN_FAILED;
        break;
      case MERGE:
        EXPECT_EQ(doc->MergeFile(inside.string()), WORKER_FAILED);
        failedMessage = IDS_MERGE_FAILED;
        break;
      case IMPORT_LEGACY:
        // The caller shows the error text.
        EXPECT_EQ(doc->ImportQVF(inside.string()), WORKER_FAILED);
        break;
      case SAVE_AS:
        doc->SetModifiedFlag(true);
        host->prompt.files.push_back(inside.string());
        doc->OnFileSaveAs();
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetPathName(), path);
        failedMessage = IDS_SAVE_FAILED;
        break;
    }
    if (failedMessage) {
      ASSERT_FALSE(host->prompt.messages.empty());
      EXPECT_EQ(host->prompt.messages.back().id, failedMessage);
    }
    if (way != SAVE_AS) {
      // The save keeps its own message; the others say why.
      const std::string text =
          failedMessage ? host->prompt.messages.back().text : doc->GetErrorText();
      EXPECT_NE(text.find("work folder"), std::string::npos) << text;
    }
    EXPECT_EQ(filestest::ReadText(inside), bytes);
    EXPECT_EQ(filestest::Dump(*doc->GetDataManager()), before);
  }
}

TEST_F(EditorDocTest, ProgressFollowsTheTableAndCancelActsOnlyWhileBuilding) {
  auto doc = NewDoc();
  int percent = -1;
  std::string text;
  doc->GetProgress(percent, text);
  EXPECT_EQ(percent, 0);
  EXPECT_FALSE(doc->CanCancel());
  doc->CancelOperation();
  EXPECT_FALSE(doc->GetDataManager()->GetFlag());
}

#ifdef KP_HAVE_KDXPORT
TEST_F(EditorDocTest, LegacyImportBuildsADocumentThatNeedsSaveAs) {
  auto doc = std::make_unique<CEditorDoc>(*host);
  doc->SetDCT(1400);
  ASSERT_EQ(doc->ImportQVF(KP_QVF_SAMPLE), WORKER_DONE) << doc->GetErrorText();
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(doc->NeedsSaveAs());
  EXPECT_GT(doc->GetDataManager()->GetDeviceCount(), 0);
  EXPECT_TRUE(StagingEmpty());

  // A file the translator refuses: its exact text, the reason in the
  // message log and on a line of its own, no document content.
  const fs::path log = root / "Message.log";
  logbrook::CLogbrook::Instance().Open(log, 15);
  struct Case {
    const char* file;
    const char* content;  // nullptr: the file is not there
    const char* text;
    const char* reason;
  } cases[] = {
      {"broken.qvf", "not a legacy file", "Error 011: Conversion Failed", "too few for the header"},
      {"missing.qvf", nullptr, "Error 002: Could not open the given QVF file!", "No such file or directory"},
  };
  for (const Case& c : cases) {
    const fs::path file = root / c.file;
    if (c.content) filestest::WriteText(file, c.content);
    auto failed = std::make_unique<CEditorDoc>(*host);
    EXPECT_EQ(failed->ImportQVF(file.string()), WORKER_FAILED) << c.file;
    const std::string message = failed->GetErrorText();
    EXPECT_EQ(message.substr(0, message.find('\n')), c.text) << message;
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_TRUE(StagingEmpty());
    std::ifstream in(log);
    const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find(std::string(c.text) + ": " + file.string()), std::string::npos) << logged;
  }
  logbrook::CLogbrook::Instance().Close();
}

TEST_F(EditorDocTest, PreviousGenerationImportTakesTheSystemDeviceAndNeedsSaveAs) {
  // A previous-generation project: dialect-3 XML zipped with product code 7.
  fs::path staging = root / "mvf";
  fs::create_directories(staging);
  std::string error;
  ASSERT_TRUE(linkwell::ConvertLegacyToXml(KP_QVF_SAMPLE, (staging / "PanelCraft.xml").string(),
                                           "TX1400", error))
      << error;
  ZOvZip zip;
  ASSERT_TRUE(zip.Zip(staging, root / "old.mvf", CProjectFile::FormatZipComment(7, 3, 0)));

  auto doc = std::make_unique<CEditorDoc>(*host);
  ASSERT_EQ(doc->ImportMVF((root / "old.mvf").string()), WORKER_DONE) << doc->GetErrorText();
  EXPECT_TRUE(doc->NeedsSaveAs());
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->GetDCT(), 1400);
  ASSERT_NE(doc->GetDataManager()->GetSystemDevicePtr(), nullptr);
  EXPECT_EQ(doc->GetDataManager()->GetSystemDevicePtr()->GetPageCount(true),
            host->GetSystemConfiguration()->GetSystemDevicePtr()->GetPageCount(true));

  // A product the import does not take.
  ASSERT_TRUE(zip.Zip(staging, root / "odd.mvf", CProjectFile::FormatZipComment(4, 3, 0)));
  auto refused = std::make_unique<CEditorDoc>(*host);
  EXPECT_EQ(refused->ImportMVF((root / "odd.mvf").string()), WORKER_FAILED);
  EXPECT_FALSE(refused->GetErrorText().empty());
}
#endif

#ifdef KP_HAVE_BINFORGE
TEST_F(EditorDocTest, DownloadWritesTheBinaryIntoTheRemoteAndAFailureLeavesRecovery) {
  auto doc = NewDoc();
  ASSERT_EQ(doc->OnFileDownload(), WORKER_DONE) << doc->GetErrorText();
  EXPECT_TRUE(fs::exists(remote / "default.bin"));
  EXPECT_GT(fs::file_size(remote / "default.bin"), 0u);
  EXPECT_TRUE(host->prompt.Saw(IDS_DOWNLOAD_DONE));
  // Each end sounds before its message: the default beep after success,
  // the warning beep after a failure.
  auto lastBeepIsBefore = [&](bool warning, int id) {
    const auto& beeps = host->prompt.beeps;
    const auto& shown = host->prompt.messages;
    ASSERT_FALSE(beeps.empty());
    EXPECT_EQ(beeps.back().warning, warning);
    ASSERT_LT(beeps.back().afterMessages, shown.size());
    EXPECT_EQ(shown[beeps.back().afterMessages].id, id);
  };
  lastBeepIsBefore(false, IDS_DOWNLOAD_DONE);
  EXPECT_EQ(host->prompt.beeps.size(), 1u);
  EXPECT_TRUE(StagingEmpty());
  const fs::path recovery = host->workingFolder / "RECOVERY" / "Recovery.jvf";
  EXPECT_FALSE(fs::exists(recovery));

  // The remote refuses the transfer: the download fails, the recovery stays.
  filestest::WriteText(remote / linkwell::LW_FAULT_FILE, "Transfer=-7,1\n");
  EXPECT_EQ(doc->OnFileDownload(), WORKER_FAILED);
  EXPECT_TRUE(host->prompt.Saw(IDS_DOWNLOAD_FAILED));
  lastBeepIsBefore(true, IDS_DOWNLOAD_FAILED);
  EXPECT_EQ(host->prompt.beeps.size(), 2u);
  EXPECT_TRUE(fs::exists(recovery));
  EXPECT_TRUE(StagingEmpty());

  // The next start offers it: Yes opens it as a document that needs Save As.
  struct CPrompt : IDownloadPrompt {
    enumAnswer AskOpenRecoveryProject() override { return ANSWER_YES; }
    void ShowError(const std::string&) override {}
    void ShowInformation(const std::string&) override {}
  } yes;
  std::unique_ptr<CEditorDoc> reopened;
  EXPECT_TRUE(OfferRecoveryProject(host->workingFolder / "RECOVERY", yes, [&](const fs::path& p) {
    reopened = std::make_unique<CEditorDoc>(*host);
    return reopened->OnOpenDocument(p.string());
  }));
  ASSERT_NE(reopened, nullptr);
  EXPECT_FALSE(fs::exists(recovery));
}

// Every failed download says what failed and why, in the user's message:
// the library's, the transfer's or the conversion's own text after the
// general one.
void EditorDocTest::ExpectTheFailedDownloadNames(const std::string& faults,
                                                 const std::string& cause) {
  auto doc = NewDoc();
  host->prompt.messages.clear();
  filestest::WriteText(remote / linkwell::LW_FAULT_FILE, faults);
  EXPECT_EQ(doc->OnFileDownload(), WORKER_FAILED);
  ASSERT_EQ(host->prompt.messages.size(), 1u);
  EXPECT_EQ(host->prompt.messages[0].id, IDS_DOWNLOAD_FAILED);
  const std::string& text = host->prompt.messages[0].text;
  EXPECT_EQ(text.rfind(ShellString(IDS_DOWNLOAD_FAILED).substr(0, 40), 0), 0u) << text;
  EXPECT_NE(text.find(cause), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(remote / "default.bin"));
  EXPECT_TRUE(StagingEmpty());
}

TEST_F(EditorDocTest, AFailedDownloadNamesItsCause) {
  struct Case {
    const char* name;
    std::string faults;
    std::string cause;
  };
  const Case cases[] = {
      {"session", "OpenSession=-26,0,Another application is talking to the remote\n",
       "Another application is talking to the remote"},
      {"transfer", "Transfer=-7,1,Cable pulled\n", "Cable pulled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectTheFailedDownloadNames(c.faults, c.cause);
  }
}

// The user's machine without the compiler: this test runs on its own, with
// nothing on its loader's path.
TEST_F(EditorDocWithoutCompilerTest, AFailedConversionNamesItsCause) {
  ExpectTheFailedDownloadNames("", "Unable to load the conversion library libbinforge.so");
}

// A download that cannot send part of the project still sends the rest, and
// says so: the user's message names each code the remote did not receive.
TEST_F(EditorDocTest, ADownloadNamesTheCodesTheRemoteDidNotReceive) {
  // Its database code is a SIF fragment that gives no signal.
  const fs::path project = MakeProject("full.jvf");
  auto doc = std::make_unique<CEditorDoc>(*host);
  ASSERT_TRUE(doc->OnOpenDocument(project.string())) << doc->GetErrorText();
  host->prompt.messages.clear();
  ASSERT_EQ(doc->OnFileDownload(), WORKER_DONE) << doc->GetErrorText();
  EXPECT_TRUE(fs::exists(remote / "default.bin"));
  ASSERT_EQ(host->prompt.messages.size(), 1u);
  EXPECT_EQ(host->prompt.messages[0].id, IDS_DOWNLOAD_DONE);
  const std::string& text = host->prompt.messages[0].text;
  EXPECT_NE(text, ShellString(IDS_DOWNLOAD_DONE));
  EXPECT_NE(text.find("sends nothing: the code 00 0F 6A 03 65 A6 cannot be turned into a signal"),
            std::string::npos)
      << text;
  EXPECT_TRUE(StagingEmpty());
}

// A project that holds a wireless key the remote cannot take (saved by an
// older version) goes neither to the remote nor into a package: the message
// names the setting and says why, before anything is asked or written.
TEST_F(EditorDocTest, AnInvalidWirelessKeyStopsTheDownloadAndThePackage) {
  filestest::WriteText(host->programFolder / "carryon", std::string(100, 'T'));
  filestest::WriteText(host->programFolder / "libcarryall.so", std::string(50, 'L'));
  struct Case {
    const char* name;
    int encryption, keyFormat;
    const char* key;
    const char* named;  // the field, as the Wireless page labels it
    const char* why;
  };
  const Case cases[] = {
      {"short WPA phrase", 3, 1, "short", "\"Pass phrase\"",
       "A WPA pass phrase has 8 to 63 characters."},
      {"WEP64 key of 9 digits", 1, 0, "012345678", "\"Hexadecimal key\"",
       "A WEP64 key has 10 hexadecimal digits."},
      {"WEP128 key with a letter past F", 2, 0, "0123456789ABCDEF0123456789G",
       "\"Hexadecimal key\"", "A WEP128 key has 26 hexadecimal digits."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = NewDoc();
    tagWifiSettings w;
    w.mode = 1;
    w.encryption = c.encryption;
    w.keyFormat = c.keyFormat;
    w.passPhrase = c.key;
    doc->GetDataManager()->GetControlPanelSettingsObject()->SetWifiSettings(w);
    fs::remove(remote / "default.bin");
    host->prompt.messages.clear();
    host->prompt.choices.clear();
    EXPECT_EQ(doc->OnFileDownload(), WORKER_FAILED);
    ASSERT_EQ(host->prompt.messages.size(), 1u);
    EXPECT_EQ(host->prompt.messages[0].id, IDS_DOWNLOAD_FAILED);
    const std::string& text = host->prompt.messages[0].text;
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
    EXPECT_NE(text.find(c.why), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(remote / "default.bin"));
    EXPECT_FALSE(fs::exists(host->workingFolder / "RECOVERY" / "Recovery.jvf"));

    host->prompt.messages.clear();
    host->prompt.files = {(root / "pack.jvf").string(), (root / "refused").string()};
    EXPECT_EQ(doc->OnFileCarryall(), WORKER_FAILED);
    ASSERT_EQ(host->prompt.messages.size(), 1u);
    EXPECT_EQ(host->prompt.messages[0].id, IDS_PACKAGE_FAILED);
    EXPECT_NE(host->prompt.messages[0].text.find(c.why), std::string::npos);
    EXPECT_TRUE(host->prompt.choices.empty());
    EXPECT_FALSE(fs::exists(root / "refused"));
  }
  // A key that fits goes to the remote.
  auto doc = NewDoc();
  tagWifiSettings w;
  w.mode = 1;
  w.encryption = 3;
  w.keyFormat = 1;
  w.passPhrase = "correct horse";
  doc->GetDataManager()->GetControlPanelSettingsObject()->SetWifiSettings(w);
  EXPECT_EQ(doc->OnFileDownload(), WORKER_DONE) << doc->GetErrorText();
  EXPECT_TRUE(fs::exists(remote / "default.bin"));
}

TEST_F(EditorDocTest, PackageOfAnUnsavedDocumentAsksToSaveThenWritesThePackage) {
  filestest::WriteText(host->programFolder / "carryon", std::string(100, 'T'));
  filestest::WriteText(host->programFolder / "libcarryall.so", std::string(50, 'L'));
  auto doc = NewDoc();

  // No: nothing is built.
  host->prompt.answers = {IShellPrompt::ANSWER_NO};
  EXPECT_EQ(doc->OnFileCarryall(), WORKER_CANCELLED);
  EXPECT_TRUE(host->prompt.Saw(IDS_PACKAGE_SAVE_FIRST));

  // Yes: Save As, then the package dialog.
  host->prompt.answers = {IShellPrompt::ANSWER_YES};
  host->prompt.files = {(root / "pack.jvf").string(), (root / "out" / "downloader").string()};
  fs::create_directories(root / "out");
  ASSERT_EQ(doc->OnFileCarryall(), WORKER_DONE) << doc->GetErrorText();
  EXPECT_EQ(host->prompt.choices.back().fileName, "pack");
  // A Linux program: the dialog offers no ".exe", the name stays as chosen.
  EXPECT_EQ(host->prompt.choices.back().defaultExtension, "");
  EXPECT_EQ(host->prompt.choices.back().filter.find("exe"), std::string::npos);
  EXPECT_EQ(host->prompt.choices.back().filter.find("EXE"), std::string::npos);
  const fs::path package = root / "out" / "downloader";
  EXPECT_FALSE(fs::exists(root / "out" / "downloader.exe"));
  ASSERT_TRUE(fs::exists(package));
  std::string bytes = filestest::ReadText(package);
  EXPECT_EQ(bytes.substr(0, 100), std::string(100, 'T'));
  EXPECT_EQ(bytes.substr(bytes.size() - 16), "CYAL_KELVPLUS1.1");
  EXPECT_TRUE(host->prompt.Saw(IDS_PACKAGE_DONE));
  EXPECT_TRUE(StagingEmpty());

  // Saved and unchanged: no question, the worker saves the XML itself.
  host->prompt.messages.clear();
  host->prompt.files = {(root / "out" / "again.exe").string()};
  ASSERT_EQ(doc->OnFileCarryall(), WORKER_DONE) << doc->GetErrorText();
  EXPECT_FALSE(host->prompt.Saw(IDS_PACKAGE_SAVE_FIRST));
  EXPECT_TRUE(fs::exists(root / "out" / "again.exe"));

  // Without the download library: string 33266, no package.
  fs::remove(host->programFolder / "libcarryall.so");
  host->prompt.files = {(root / "out" / "none.exe").string()};
  EXPECT_EQ(doc->OnFileCarryall(), WORKER_FAILED);
  EXPECT_FALSE(fs::exists(root / "out" / "none.exe"));
  EXPECT_TRUE(StagingEmpty());
}
#endif

TEST_F(EditorDocTest, ACloseAskedDuringASaveRunsWhenTheSaveEnds) {
  auto doc = NewDoc();
  doc->SetModifiedFlag(true);
  // The runner stands for the progress dialog's loop: a close arrives there.
  struct CRunner : IWorkerRunner {
    CSessionEndState* session = nullptr;
    bool closeAllowed = true;
    int RunWorker(CEditorDoc&, int, CDocWorker& worker) override {
      closeAllowed = session->RequestClose();
      worker.Resume();
      return worker.Wait();
    }
  } runner;
  runner.session = &host->session;
  host->runner = &runner;
  host->prompt.files.push_back((root / "during.jvf").string());
  doc->OnFileSave();
  host->runner = nullptr;
  EXPECT_FALSE(runner.closeAllowed);
  EXPECT_EQ(host->deferredCloses, 1);
  EXPECT_TRUE(fs::exists(root / "during.jvf"));
}

TEST_F(EditorDocTest, TheDocumentKeepsTheHardKeyTableOfItsProduct) {
  auto doc = NewDoc();
  std::vector<const tagHardKeyInfo*> keys;
  ASSERT_EQ(doc->GetHardKeyInfo(keys), 21u);
  EXPECT_EQ(keys.front()->key, HK_VOLUMEUP);
  EXPECT_EQ(keys.back()->key, HK_POWER);
  // Every product code ends as the target remote: the table is built again,
  // never appended to.
  for (int code : {1400, 3, 6200, 99}) {
    SCOPED_TRACE(code);
    doc->SetDCT(code);
    std::vector<const tagHardKeyInfo*> again;
    EXPECT_EQ(doc->GetHardKeyInfo(again), 21u);
    EXPECT_EQ(again.size(), 21u);
    EXPECT_EQ(doc->GetHardKeyTable().GetCount(), 21u);
  }
  // The records are the document's own and outlive the caller's array.
  std::vector<const tagHardKeyInfo*> first, second;
  doc->GetHardKeyInfo(first);
  doc->GetHardKeyInfo(second);
  EXPECT_EQ(first, second);
}

TEST_F(EditorDocTest, ANewButtonWithoutAGalleryGetsTheDefaultPictures) {
  // The program folder ships the two pictures.
  fs::copy_file(fs::path(KP_SOURCE_DATA) / "DefaultButton.png",
                host->programFolder / "DefaultButton.png", fs::copy_options::overwrite_existing);
  fs::copy_file(fs::path(KP_SOURCE_DATA) / "DefaultButtonPressed.png",
                host->programFolder / "DefaultButtonPressed.png",
                fs::copy_options::overwrite_existing);
  auto doc = NewDoc();
  ASSERT_NE(doc->GetDefaultImage(0), nullptr);
  ASSERT_NE(doc->GetDefaultImage(1), nullptr);
  CButtonElement* button = doc->CreateDefaultButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetLabel(), "New");
  ASSERT_NE(button->GetImageSource(), nullptr);
  ASSERT_NE(button->GetImagePressedSource(), nullptr);
  EXPECT_EQ(button->GetImageSource()->GetWidth(), 100);
  EXPECT_NE(button->GetImageSource(), doc->GetDefaultImage(0));  // a copy of its own
  delete button;

  // Without the files: a button with its label only, and no failure.
  fs::remove(host->programFolder / "DefaultButton.png");
  fs::remove(host->programFolder / "DefaultButtonPressed.png");
  auto bare = NewDoc();
  EXPECT_EQ(bare->GetDefaultImage(0), nullptr);
  CButtonElement* plain = bare->CreateDefaultButton();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetImageSource(), nullptr);
  EXPECT_EQ(plain->GetLabel(), "New");
  delete plain;
}

// How many PNG pictures a compiled configuration carries.
int PngCount(const fs::path& binary) {
  const std::string bytes = filestest::ReadText(binary);
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  int n = 0;
  for (std::size_t at = bytes.find(signature); at != std::string::npos;
       at = bytes.find(signature, at + 1))
    ++n;
  return n;
}

TEST_F(EditorDocTest, ADefaultButtonCompilesWithItsTwoPictures) {
  for (const char* name : {"DefaultButton.png", "DefaultButtonPressed.png"})
    fs::copy_file(fs::path(KP_SOURCE_DATA) / name, host->programFolder / name,
                  fs::copy_options::overwrite_existing);
  auto doc = NewDoc();
  ASSERT_EQ(doc->OnFileDownload(), WORKER_DONE) << doc->GetErrorText();
  const int before = PngCount(remote / "default.bin");

  CButtonElement* button = doc->CreateDefaultButton();
  ASSERT_NE(button, nullptr);
  button->SetPosition(tagPosition(10, 10));
  CPageElement* page = doc->GetDataManager()->GetHomeDevicePtr()->GetPage(0, false);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(doc->GetCommandHistory()
                  ->ExecuteCommand(std::make_unique<CButtonInsertCommand>(button, page), true)
                  .executed);
  // Saved: the project holds the button with both pictures.
  host->prompt.files.push_back((root / "button.jvf").string());
  ASSERT_EQ(doc->SaveFile(true), WORKER_DONE);
  CEditorDoc reopened(*host);
  ASSERT_TRUE(reopened.OnOpenDocument((root / "button.jvf").string()));
  CPageElement* reread = reopened.GetDataManager()->GetHomeDevicePtr()->GetPage(0, false);
  ASSERT_EQ(reread->GetItemCount(false), 1);
  auto* saved = dynamic_cast<CButtonElement*>(reread->GetItem(0, false));
  ASSERT_NE(saved, nullptr);
  EXPECT_NE(saved->GetImageSource(), nullptr);
  EXPECT_NE(saved->GetImagePressedSource(), nullptr);

  // Compiled: the binary carries the two pictures more.
  ASSERT_EQ(reopened.OnFileDownload(), WORKER_DONE) << reopened.GetErrorText();
  EXPECT_EQ(PngCount(remote / "default.bin"), before + 2);
}

// The copy an ended session keeps of an unsaved project: the changes as
// they stand in a project file of its own (the product's comment, as
// every project), assembled outside the staging folder that a worker may
// hold; the document stays modified and keeps its file.
TEST_F(EditorDocTest, AnUnsavedCopyHoldsTheChangesAndLeavesTheDocumentAsItWas) {
  const fs::path project = MakeProject("Den.jvf");
  CEditorDoc doc(*host);
  ASSERT_TRUE(doc.OnOpenDocument(project.string())) << doc.GetErrorText();
  CDeviceElement* device = doc.GetDataManager()->GetDeviceAt(0, false);
  ASSERT_NE(device, nullptr);
  device->SetLabel("Den lights");
  doc.SetModifiedFlag(true);
  const fs::path staging = host->workingFolder / "DATA";
  fs::create_directories(staging);
  std::ofstream(staging / "worker.txt") << "a worker's file";

  const fs::path copy = root / "UNSAVED" / "Den.jvf";
  fs::create_directories(copy.parent_path());
  std::string error;
  ASSERT_TRUE(doc.WriteUnsavedCopy(copy, root / "scratch", error)) << error;
  EXPECT_EQ(CommentOf(copy), "Type:1400\nVersion:004.001\n");
  EXPECT_FALSE(fs::exists(root / "scratch"));
  EXPECT_TRUE(fs::exists(staging / "worker.txt")) << "the staging folder was touched";
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.GetPathName(), project.string());

  CEditorDoc reopened(*host);
  ASSERT_TRUE(reopened.OnOpenDocument(copy.string())) << reopened.GetErrorText();
  EXPECT_EQ(reopened.GetDataManager()->GetDeviceAt(0, false)->GetLabel(), "Den lights");
  EXPECT_EQ(filestest::Dump(*reopened.GetDataManager()), filestest::Dump(*doc.GetDataManager()));
  // The project itself is as it was saved.
  CEditorDoc original(*host);
  ASSERT_TRUE(original.OnOpenDocument(project.string()));
  EXPECT_NE(original.GetDataManager()->GetDeviceAt(0, false)->GetLabel(), "Den lights");

  // A folder that cannot take the copy: false with a reason, nothing left.
  EXPECT_FALSE(doc.WriteUnsavedCopy(root / "missing" / "Den.jvf", root / "scratch", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(root / "scratch"));
}

// Names of the folder's entries that are our temporaries.
std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    pid_t owner = 0;
    if (safefile::ParseTemporaryName(e.path().filename().string(), owner))
      names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Waits until the folder holds a temporary of the process; false after 20 s.
bool WaitForTemporaryOf(const fs::path& folder, pid_t pid) {
  for (int i = 0; i < 20000; ++i) {
    for (const std::string& name : Temporaries(folder)) {
      pid_t owner = 0;
      if (safefile::ParseTemporaryName(name, owner) && owner == pid) return true;
    }
    ::usleep(1000);
  }
  return false;
}

// A save killed part way leaves its temporary files (ours and the zip
// library's) beside the project; opening the project removes them, but
// not the file of a save that another editor is still writing.
TEST_F(EditorDocTest, OpenRemovesTheLeftoversOfAKilledSaveButNotOfASaveInProgress) {
  const fs::path project = MakeProject("Den.jvf");
  const std::string before = filestest::ReadText(project);
  // Much to pack: the save is still writing when it is killed.
  const fs::path big = root / "big";
  fs::create_directories(big);
  {
    std::ofstream out(big / "noise.bin", std::ios::binary);
    std::uint64_t x = 88172645463325252ull;
    std::string block(1 << 20, '\0');
    for (int mb = 0; mb < 96; ++mb) {
      for (char& c : block) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x);
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  // Another editor's save, still being written (it started first: a save
  // removes the stale temporaries it finds).
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t writing = ::fork();
  ASSERT_GE(writing, 0);
  if (writing == 0) {
    fs::path temp;
    const int fd = safefile::CreateTemporaryFor(root / "Attic.jvf", 0666, temp);
    if (fd >= 0) (void)!::write(fd, "PK", 2);
    (void)!::write(ready[1], "r", 1);
    ::alarm(60);  // never outlives the test
    ::pause();
    ::_exit(0);
  }
  char r = 0;
  ASSERT_EQ(::read(ready[0], &r, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);

  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    ZOvZip().Zip(big, project, "Type:1400\nVersion:004.001\n");
    ::_exit(0);
  }
  ASSERT_TRUE(WaitForTemporaryOf(root, killed)) << "the save made no temporary file";
  ::usleep(200000);
  ::kill(killed, SIGKILL);
  ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);

  const std::vector<std::string> left = Temporaries(root);
  std::size_t ofKilled = 0, ofWriting = 0;
  for (const std::string& name : left) {
    pid_t owner = 0;
    safefile::ParseTemporaryName(name, owner);
    ofKilled += owner == killed;
    ofWriting += owner == writing;
  }
  EXPECT_GE(ofKilled, 1u);
  EXPECT_EQ(ofWriting, 1u);
  EXPECT_EQ(filestest::ReadText(project), before) << "the killed save replaced the project";

  CEditorDoc doc(*host);
  ASSERT_TRUE(doc.OnOpenDocument(project.string())) << doc.GetErrorText();
  const std::vector<std::string> after = Temporaries(root);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(after[0].find(".Attic.jvf.kp-tmp." + std::to_string(writing) + "."), std::string::npos)
      << after[0];

  ::kill(writing, SIGKILL);
  ASSERT_EQ(::waitpid(writing, nullptr, 0), writing);
  // Once its writer has gone, it goes too.
  EXPECT_EQ(RemoveStaleSaveLeftovers({root, root / "none", root}), 1);
  EXPECT_TRUE(Temporaries(root).empty());
}

}  // namespace
