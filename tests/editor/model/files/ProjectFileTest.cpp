// Project files: the open, merge and import checks on the archive comment,
// saving and opening through the archive, refused archives, and saves that
// fail part-way.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "FileSizeLimit.h"
#include "FilesTestUtil.h"
#include "RawArchive.h"
#include "model/datamanager/ProjectFile.h"
#include "packrune/Packrune.h"

using namespace filestest;
namespace fs = std::filesystem;

namespace {

struct FakePrompt : IProjectPrompt {
  bool answer = true;
  std::vector<int> shown;
  std::vector<int> icons;
  std::vector<std::string> texts;
  void ShowMessage(int id, const std::string& text, int icon) override {
    shown.push_back(id);
    icons.push_back(icon);
    texts.push_back(text);
  }
  bool AskYesNo(int id, const std::string&, int icon) override {
    shown.push_back(id);
    icons.push_back(icon);
    return answer;
  }
};

bool Lookup(int code, int& major, int& minor) {
  struct Rec {
    int code, major, minor;
  };
  static const Rec kTable[] = {{1400, 4, 1}, {6200, 4, 1}, {7, 3, 0},  {3, 3, 1},
                               {4, 3, 1},    {5, 3, 1},    {14, 3, 1}, {15, 3, 1}};
  for (const Rec& r : kTable)
    if (r.code == code) {
      major = r.major;
      minor = r.minor;
      return true;
    }
  return false;
}

// An archive holding one small file, with the given comment (none when null).
fs::path Archive(const std::string& name, const char* comment) {
  fs::path dir = Folder("arch_src_" + name);
  WriteText(dir / "PanelCraft.xml", "<ConfigurationFile/>");
  fs::path out = TestHome() / ("arch_" + name + ".jvf");
  ZOvZip zip;
  EXPECT_TRUE(zip.Zip(dir, out, comment ? comment : ""));
  return out;
}

enum Check { OPEN, MERGE, IMPORT };

struct CheckCase {
  Check check;
  const char* comment;  // null: no archive at all (damaged file)
  bool answer;
  bool result;
  int message;      // 0: none shown
  const char* log;  // part of the log, or ""
};

class ProjectChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ProjectChecks, CommentDecides) {
  const CheckCase& c = GetParam();
  static int n = 0;
  fs::path file;
  if (c.comment) {
    file = Archive("check" + std::to_string(++n), c.comment);
  } else {
    file = TestHome() / "damaged.jvf";
    WriteText(file, "PK\x03\x04 this is not a zip archive at all");
  }
  modeltest::LogCapture log;
  FakePrompt prompt;
  prompt.answer = c.answer;
  CProjectFile project(Lookup, 1400, &prompt);
  bool result = c.check == OPEN    ? project.IsOpenSupported(file)
                : c.check == MERGE ? project.IsMergeSupported(file)
                                   : project.IsImportMVFSupported(file);
  EXPECT_EQ(result, c.result);
  if (c.message == 0) {
    EXPECT_TRUE(prompt.shown.empty());
  } else {
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0], c.message);
  }
  if (*c.log) {
    EXPECT_GE(log.Count(c.log), 1) << log.Text();
  }
  if (c.check == IMPORT) {
    EXPECT_EQ(project.GetErrorText(), result ? "" : FileMessageText(IDS_OPEN_UNSUPPORTED));
  }
}

const char* V(int code, int major, int minor) {
  static std::vector<std::string> keep;
  keep.push_back(CProjectFile::FormatZipComment(code, major, minor));
  return keep.back().c_str();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProjectChecks,
    ::testing::Values(
        // open
        CheckCase{OPEN, V(1400, 4, 1), true, true, 0, ""},
        CheckCase{OPEN, V(6200, 4, 1), true, true, 0, ""},
        CheckCase{OPEN, V(1400, 4, 0), true, true, 0, ""},
        // A file that starts as an archive but cannot be read is damaged.
        CheckCase{OPEN, nullptr, true, false, IDS_OPEN_DAMAGED, "Damaged archive"},
        CheckCase{OPEN, "", true, false, 33023, "Failed to parse : "},
        CheckCase{OPEN, "Kind:1400", true, false, 33023, "Failed to parse : Kind:1400"},
        CheckCase{OPEN, V(9, 4, 1), true, false, 33022, "Failed to get ProductInfo for DCT : 9"},
        CheckCase{OPEN, V(1400, 3, 1), true, false, 33022, "XML Major version less than 4"},
        CheckCase{OPEN, V(7, 4, 1), true, false, 33109, "XML version 4.1"},
        CheckCase{OPEN, V(1400, 5, 0), true, false, 33109, "XML version 5.0"},
        CheckCase{OPEN, V(1400, 4, 2), true, true, 33110, ""},
        CheckCase{OPEN, V(1400, 4, 2), false, false, 33110, ""},
        CheckCase{OPEN, V(15, 3, 1), true, false, 33022, "XML Major version less than 4"},
        // merge
        CheckCase{MERGE, V(1400, 4, 1), true, true, 0, ""},
        CheckCase{MERGE, V(6200, 4, 0), true, true, 0, ""},
        CheckCase{MERGE, nullptr, true, false, IDS_OPEN_DAMAGED, "Damaged archive"},
        CheckCase{MERGE, "Type:x", true, false, 32937, "Failed to parse : Type:x"},
        CheckCase{MERGE, V(9, 4, 1), true, false, 32937, "Failed to get ProductInfo for DCT : 9"},
        CheckCase{MERGE, V(3, 3, 1), true, false, 33022, "XML Major version less than 4"},
        CheckCase{MERGE, V(1400, 5, 0), true, false, 32939, "XML version 5.0"},
        CheckCase{MERGE, V(1400, 4, 3), true, true, 32940, "Different XML Version : 4.3"},
        CheckCase{MERGE, V(1400, 4, 3), false, false, 32940, "Different XML Version : 4.3"},
        CheckCase{MERGE, V(15, 4, 1), true, false, 32937, ""},
        // import of the previous generation
        CheckCase{IMPORT, V(3, 3, 1), true, true, 0, ""},
        CheckCase{IMPORT, V(14, 3, 0), true, true, 0, ""},
        CheckCase{IMPORT, V(3, 2, 0), true, false, 0, "XML Major version less than 3"},
        CheckCase{IMPORT, V(9, 3, 1), true, false, 0, "Failed to get ProductInfo for DCT : 9"},
        CheckCase{IMPORT, V(4, 3, 1), true, false, 0, "MVF Import for unsupported DCT attempted"},
        CheckCase{IMPORT, V(1400, 4, 1), true, false, 0,
                  "MVF Import for unsupported DCT attempted"},
        CheckCase{IMPORT, nullptr, true, false, 0, "Extract zip comments failed"},
        CheckCase{IMPORT, "", true, false, 0, "Failed to parse : "}));

// A file that is not there is no file of another kind: the message names
// it with its whole path.
TEST(ProjectChecksMissing, AFileThatIsNotThereIsNamedWithItsPath) {
  const fs::path file = TestHome() / "no-such-folder" / "gone.jvf";
  modeltest::LogCapture log;
  FakePrompt prompt;
  CProjectFile project(Lookup, 1400, &prompt);
  EXPECT_FALSE(project.IsOpenSupported(file));
  ASSERT_EQ(prompt.shown, std::vector<int>{IDS_OPEN_MISSING});
  EXPECT_EQ(prompt.texts[0], file.string() + " cannot be opened: there is no such file.");
  EXPECT_EQ(prompt.icons[0], 1);
  EXPECT_GE(log.Count("No such file"), 1) << log.Text();
}

TEST(ProjectComment, FormatAndParse) {
  CProjectFile project(Lookup, 1400, nullptr);
  EXPECT_EQ(project.GetZipComment(), "Type:1400\nVersion:004.001\n");
  int code = 0, major = 0, minor = 0;
  EXPECT_TRUE(CProjectFile::ParseCommentString("Type:6200\nVersion:004.000\n", code, major, minor));
  EXPECT_EQ(code, 6200);
  EXPECT_EQ(major, 4);
  EXPECT_EQ(minor, 0);
  EXPECT_FALSE(CProjectFile::ParseCommentString("Type:6200\n", code, major, minor));
}

class ProjectFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    staging = Folder("DATA");
    BuildFullConfiguration(model, Folder("proj_src"));
  }
  CProjectFile::ParserFactory factory = [](int major, int minor) {
    return CXmlParserFactory().CreateXmlParser(major, minor);
  };
  CDataManager model;
  fs::path staging;
  CProjectFile project{Lookup, 1400, nullptr};
};

TEST_F(ProjectFiles, SaveThenOpenGivesTheSameModel) {
  fs::path file = TestHome() / "saved.jvf";
  std::string error;
  auto parser = Parser41();
  ASSERT_TRUE(project.Save(model, parser.get(), file, staging, "Kelvora Plus 1.0.9.0", true, error))
      << error;
  EXPECT_TRUE(fs::is_empty(staging));
  std::string comment;
  ASSERT_TRUE(ZOvZip().GetZipComment(file, comment));
  EXPECT_EQ(comment, "Type:1400\nVersion:004.001\n");
  CDataManager back;
  ASSERT_TRUE(project.Open(back, factory, file, staging, error)) << error;
  EXPECT_TRUE(fs::is_empty(staging));
  EXPECT_EQ(Dump(back), Dump(model));
}

// A sound project that the staging folder cannot take (here a full disk)
// is not called damaged: the message names the folder and the reason, for
// an open and a merge alike, and the model stays as it was.
TEST_F(ProjectFiles, AnUnpackTheFolderCannotTakeNamesTheRealCause) {
  fs::path file = TestHome() / "sound.jvf";
  std::string error;
  auto parser = Parser41();
  ASSERT_TRUE(project.Save(model, parser.get(), file, staging, "Kelvora Plus 1.0.9.0", true, error))
      << error;
  const std::string before = Dump(model);
  for (EProjectRead how : {EProjectRead::LOAD, EProjectRead::MERGE}) {
    CProjectSource source(file);
    ASSERT_TRUE(source.IsReadable());
    tagProjectError why;
    int code = PROJECT_DONE;
    {
      CFileSizeLimit full(512);
      ASSERT_TRUE(full.ok());
      code = project.Read(model, source, how, factory, staging, {}, why);
    }
    EXPECT_EQ(code, PROJECT_FAILED);
    EXPECT_EQ(why.text.find("damaged"), std::string::npos) << why.text;
    EXPECT_NE(why.text.find(how == EProjectRead::LOAD ? "cannot be opened" : "cannot be merged"),
              std::string::npos)
        << why.text;
    EXPECT_NE(why.text.find("could not be unpacked into the folder " + staging.string()),
              std::string::npos)
        << why.text;
    EXPECT_NE(why.text.find(std::strerror(EFBIG)), std::string::npos) << why.text;
    EXPECT_EQ(Dump(model), before);
    EXPECT_TRUE(fs::is_empty(staging));
  }
}

// An open parses the configuration while the archive is unpacked. What it
// builds, or the error it reports, is what a read of the unpacked file
// gives: for the writer's own file, one without an XML declaration (read
// from the file instead), one given twice (the later one counts), and
// damaged ones. The staging folder is left empty each time.
TEST_F(ProjectFiles, AnOpenReadsTheConfigurationAsItsUnpackedFileReads) {
  const fs::path saved = TestHome() / "parsed.jvf";
  std::string error;
  auto writer = Parser41();
  ASSERT_TRUE(
      project.Save(model, writer.get(), saved, staging, "Kelvora Plus 1.0.9.0", true, error))
      << error;
  const fs::path unpacked = Folder("parsed_unpacked");
  std::string comment;
  ASSERT_TRUE(ZOvZip().Unzip(saved, unpacked, comment));
  using Entries = std::vector<std::pair<std::string, std::string>>;
  Entries pictures;
  for (const auto& e : fs::recursive_directory_iterator(unpacked))
    if (e.is_regular_file() && e.path().filename() != PROJECT_XML_NAME)
      pictures.emplace_back(fs::relative(e.path(), unpacked).generic_string(), ReadText(e.path()));
  ASSERT_FALSE(pictures.empty());
  const std::string xml = ReadText(unpacked / PROJECT_XML_NAME);
  ASSERT_EQ(xml.rfind("<?xml", 0), 0u);
  const std::string bare = xml.substr(xml.find("?>") + 2);
  const std::string empty = "<?xml version=\"1.0\"?><ConfigurationFile/>";
  const struct {
    const char* name;
    Entries configuration;
  } cases[] = {
      {"own", {{PROJECT_XML_NAME, xml}}},
      {"bare", {{PROJECT_XML_NAME, bare}}},
      {"twice", {{PROJECT_XML_NAME, empty}, {std::string("./") + PROJECT_XML_NAME, xml}}},
      {"truncated", {{PROJECT_XML_NAME, xml.substr(0, xml.size() / 2)}}},
      {"trailing", {{PROJECT_XML_NAME, xml + "<more/>"}}},
      {"declaration only", {{PROJECT_XML_NAME, "<?xml version=\"1.0\"?>"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Entries entries = pictures;
    entries.insert(entries.end(), c.configuration.begin(), c.configuration.end());
    const fs::path file = filestest::RawArchive(TestHome() / "parsed_case.jvf", entries, comment);
    // What a read of the file that the unpack leaves gives.
    ASSERT_TRUE(ZOvZip().Unzip(file, staging, comment));
    CDataManager reference;
    auto parser = Parser41();
    const bool referenceOk = reference.Load(parser.get(), staging.string(), PROJECT_XML_NAME);
    const std::string referenceError = parser->GetLastError();
    ASSERT_TRUE(CProjectFile::PrepareStaging(staging, error)) << error;

    CDataManager opened;
    const bool ok = project.Open(opened, factory, file, staging, error);
    EXPECT_EQ(ok, referenceOk) << error;
    if (ok) {
      EXPECT_EQ(Dump(opened), Dump(reference));
      if (std::string(c.name) == "own") {
        EXPECT_EQ(Dump(opened), Dump(model));
      }
    } else {
      EXPECT_FALSE(referenceError.empty());
      EXPECT_EQ(error, referenceError);
    }
    EXPECT_TRUE(fs::is_empty(staging));
  }
}

TEST_F(ProjectFiles, RefusedArchivesLeaveModelAndFilesUnchanged) {
  std::string before = Dump(model);
  fs::path damaged = TestHome() / "damaged2.jvf";
  WriteText(damaged, "not a zip");
  fs::path noComment = Archive("nocomment", nullptr);
  fs::path wrongVersion = Archive("wrongversion", "Type:1400\nVersion:009.000\n");
  // A crafted archive whose entries climb out of the staging folder.
  fs::path slip = TestHome() / "slip.jvf";
  {
    fs::remove(slip);
    int err = 0;
    zip_t* z = zip_open(slip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    static const char kData[] = "owned";
    zip_source_t* s = zip_source_buffer(z, kData, 5, 0);
    ASSERT_GE(zip_file_add(z, "../escaped.txt", s, ZIP_FL_ENC_UTF_8), 0);
    const char* c = "Type:1400\nVersion:004.001\n";
    zip_set_archive_comment(z, c, static_cast<zip_uint16_t>(std::strlen(c)));
    ASSERT_EQ(zip_close(z), 0);
  }
  for (const fs::path& file : {damaged, noComment, wrongVersion, slip}) {
    std::string error;
    EXPECT_FALSE(project.Open(model, factory, file, staging, error)) << file;
    EXPECT_FALSE(error.empty()) << file;
    EXPECT_EQ(Dump(model), before) << file;
  }
  EXPECT_FALSE(fs::exists(staging.parent_path() / "escaped.txt"));
}

// The same three damaged archives through the open, merge and import reads
// of one CProjectFile: each way's check and read refuse them with that
// way's message, the configuration (a full one, so that a merge would show)
// stays as it was, the staging folder is left empty, nothing is written
// beside it and the file is untouched.
TEST_F(ProjectFiles, DamagedArchivesAreRefusedAlikeByOpenMergeAndImport) {
  enum Way { OPEN, MERGE, IMPORT };
  enum Damage { NO_XML, BAD_COMMENT, ESCAPE };
  const std::string xml = "<ConfigurationFile/>";
  const std::vector<std::pair<std::string, std::string>> damagedEntries[] = {
      {{"Bitmaps/a.bmp", "BM"}, {"readme.txt", "x"}},
      {{"PanelCraft.xml", xml}},
      {{"PanelCraft.xml", xml}, {"../escaped.txt", "owned"}},
  };
  const char* kOpenNoXml = "This file cannot be opened: it holds no configuration.";
  const char* kMergeNoXml = "This file cannot be merged: it holds no configuration.";
  struct Case {
    Way way;
    Damage damage;
    bool checkPasses;
    int checkMessage;  // shown by the check; 0: none
    int readMessage;   // the read's message id; 0: its own text
    const char* readText;
    const char* detail;  // part of the read's detail
    const char* log;     // part of the log
  };
  const Case cases[] = {
      {OPEN, NO_XML, true, 0, 0, kOpenNoXml, "holds no configuration",
       "The project holds no PanelCraft.xml"},
      {OPEN, BAD_COMMENT, false, IDS_OPEN_BAD_COMMENT, IDS_OPEN_BAD_COMMENT, "",
       "no valid description", "Failed to parse zip comment string"},
      {OPEN, ESCAPE, true, 0, 0, "cannot be opened: the project archive is damaged (",
       "unsafe entry name: ../escaped.txt",
       "Failed to unzip MVF file"},
      {MERGE, NO_XML, true, 0, 0, kMergeNoXml, "holds no configuration",
       "The project holds no PanelCraft.xml"},
      {MERGE, BAD_COMMENT, false, IDS_MERGE_UNSUPPORTED, IDS_MERGE_UNSUPPORTED, "",
       "no valid description", "Zip comment string error"},
      {MERGE, ESCAPE, true, 0, 0, "cannot be merged: the project archive is damaged (",
       "unsafe entry name: ../escaped.txt",
       "Unzipping failed"},
      // The previous generation's import reads as an open does; its check
      // shows nothing and leaves the text to the caller.
      {IMPORT, NO_XML, true, 0, 0, kOpenNoXml, "holds no configuration",
       "The project holds no PanelCraft.xml"},
      {IMPORT, BAD_COMMENT, false, 0, IDS_OPEN_BAD_COMMENT, "", "no valid description",
       "Failed to parse zip comment string"},
      {IMPORT, ESCAPE, true, 0, 0, "cannot be opened: the project archive is damaged (",
       "unsafe entry name: ../escaped.txt",
       "Failed to unzip MVF file"},
  };
  const std::string before = Dump(model);
  const fs::path escaped = staging.parent_path() / "escaped.txt";
  fs::remove(escaped);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.way) + "/" + std::to_string(c.damage));
    const std::string good = c.way == IMPORT ? CProjectFile::FormatZipComment(3, 3, 1)
                                             : CProjectFile::FormatZipComment(1400, 4, 1);
    const fs::path file = RawArchive(TestHome() / "damaged_way.jvf", damagedEntries[c.damage],
                                     c.damage == BAD_COMMENT ? "Kind:garbage" : good);
    const std::string bytes = ReadText(file);
    // Something left in the staging folder by an earlier run goes too.
    WriteText(staging / "stale.txt", "stale");
    FakePrompt prompt;
    CProjectFile checks(Lookup, 1400, &prompt);
    modeltest::LogCapture log;
    CProjectSource source(file);
    ASSERT_TRUE(source.IsReadable()) << source.GetReadError();
    const bool passed = c.way == OPEN    ? checks.IsOpenSupported(source)
                        : c.way == MERGE ? checks.IsMergeSupported(source)
                                         : checks.IsImportMVFSupported(source);
    EXPECT_EQ(passed, c.checkPasses);
    EXPECT_EQ(prompt.shown, c.checkMessage ? std::vector<int>{c.checkMessage} : std::vector<int>{});
    if (c.way == IMPORT) {
      EXPECT_EQ(checks.GetErrorText(), passed ? "" : FileMessageText(IDS_OPEN_UNSUPPORTED));
    }
    // The read refuses on its own as well: a caller that skipped the check
    // is no worse off.
    tagProjectError error;
    int phases = 0;
    tagProjectRun run;
    run.onPhase = [&](int) { ++phases; };
    EXPECT_EQ(checks.Read(model, source, c.way == MERGE ? EProjectRead::MERGE : EProjectRead::LOAD,
                          factory, staging, run, error),
              PROJECT_FAILED);
    EXPECT_EQ(error.messageId, c.readMessage);
    if (c.damage == ESCAPE) {
      // The damaged archive's text names the file and the reason.
      EXPECT_EQ(error.text.rfind(file.string(), 0), 0u) << error.text;
      EXPECT_NE(error.text.find(c.readText), std::string::npos) << error.text;
      EXPECT_NE(error.text.find("unsafe entry name"), std::string::npos) << error.text;
    } else {
      EXPECT_EQ(error.text, c.readText);
    }
    const std::string shown = error.messageId ? FileMessageText(error.messageId) : error.text;
    EXPECT_FALSE(shown.empty());
    EXPECT_NE(error.detail.find(c.detail), std::string::npos) << error.detail;
    EXPECT_EQ(error.Describe(), error.detail);
    EXPECT_GE(log.Count(c.log), 1) << log.Text();
    EXPECT_EQ(phases, 1);  // refused while unpacking, before the build
    EXPECT_EQ(prompt.shown.size(), c.checkMessage ? 1u : 0u);  // the read shows nothing
    EXPECT_EQ(Dump(model), before);
    EXPECT_TRUE(fs::is_empty(staging));
    EXPECT_FALSE(fs::exists(escaped));
    EXPECT_EQ(ReadText(file), bytes);

    // The plain-text open gives the same refusal.
    std::string text;
    EXPECT_FALSE(checks.Open(model, factory, file, staging, text, c.way == MERGE));
    EXPECT_EQ(text, error.detail);
    EXPECT_EQ(Dump(model), before);
    EXPECT_TRUE(fs::is_empty(staging));
    EXPECT_FALSE(fs::exists(escaped));
  }
  // A sound archive still merges into the same configuration afterwards.
  fs::path saved = TestHome() / "sound.jvf";
  std::string error;
  auto parser = Parser41();
  ASSERT_TRUE(project.Save(model, parser.get(), saved, staging, nullptr, true, error)) << error;
  ASSERT_TRUE(project.Open(model, factory, saved, staging, error, true)) << error;
  EXPECT_NE(Dump(model), before);
}

// Reading or saving prepares and empties the staging folder: a project
// lying in it (also by way of a link or "..") is refused before that, and
// the file stays as it was.
TEST_F(ProjectFiles, AProjectInsideTheStagingFolderIsRefusedAndKept) {
  fs::path sound = TestHome() / "inside_src.jvf";
  std::string error;
  auto parser = Parser41();
  ASSERT_TRUE(project.Save(model, parser.get(), sound, staging, nullptr, true, error)) << error;
  const std::string bytes = ReadText(sound);
  const fs::path link = TestHome() / "DATA_link";
  fs::remove(link);
  fs::create_directory_symlink(staging, link);
  CDataManager other;
  BuildFullConfiguration(other, Folder("inside_other"));
  const std::string before = Dump(other);
  const fs::path files[] = {staging / "p.jvf", staging / "Bitmaps" / "p.jvf", link / "p.jvf",
                            staging / ".." / "DATA" / "p.jvf"};
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    EXPECT_TRUE(CProjectFile::IsInside(file, staging));
    fs::create_directories(file.parent_path());
    fs::copy_file(sound, file, fs::copy_options::overwrite_existing);
    for (EProjectRead how : {EProjectRead::LOAD, EProjectRead::MERGE}) {
      CProjectSource source(file);
      tagProjectError why;
      EXPECT_EQ(project.Read(other, source, how, factory, staging, {}, why), PROJECT_FAILED);
      EXPECT_EQ(why.messageId, 0);
      EXPECT_NE(
          why.text.find(how == EProjectRead::LOAD ? "cannot be opened from the editor's work"
                                                  : "cannot be merged from the editor's work"),
          std::string::npos)
          << why.text;
      EXPECT_NE(why.detail.find("which is emptied"), std::string::npos) << why.detail;
      EXPECT_EQ(Dump(other), before);
      EXPECT_EQ(ReadText(file), bytes);
    }
    EXPECT_FALSE(project.Save(other, parser.get(), file, staging, nullptr, true, error));
    EXPECT_NE(error.find("which is emptied"), std::string::npos) << error;
    EXPECT_EQ(ReadText(file), bytes);
    fs::remove(file);
  }
  // Neighbours of the staging folder are not inside it.
  for (const fs::path& outside : {TestHome() / "DATA2" / "p.jvf", TestHome() / "p.jvf",
                                  TestHome() / "DATA.jvf", fs::path("relative.jvf")}) {
    EXPECT_FALSE(CProjectFile::IsInside(outside, staging)) << outside;
  }
  EXPECT_TRUE(CProjectFile::IsInside(staging, staging));
  EXPECT_TRUE(CProjectFile::IsInside(staging / "", staging));
  fs::remove(link);
}

TEST_F(ProjectFiles, FailedSaveKeepsThePreviousProject) {
  fs::path dir = Folder("readonly_target");
  fs::path file = dir / "keep.jvf";
  std::string error;
  auto parser = Parser41();
  ASSERT_TRUE(project.Save(model, parser.get(), file, staging, nullptr, true, error)) << error;
  std::string original = ReadText(file);
  // The target folder turns read-only: the archive cannot be replaced.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  bool writable = ::access(dir.c_str(), W_OK) == 0;  // running as root ignores modes
  if (!writable) {
    EXPECT_FALSE(project.Save(model, parser.get(), file, staging, nullptr, true, error));
    EXPECT_FALSE(error.empty());
  }
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(ReadText(file), original);
  // The disk fills up while the XML is written (a file size limit of a few
  // bytes makes the write fail): the write reports it and the project stays.
  struct Blocked : CXmlParser {
    std::unique_ptr<CXmlParser> real = Parser41();
    bool Read(const std::string& p, IXmlDataManager* m) override { return real->Read(p, m); }
    bool Write(const std::string& p, IXmlDataManager* m, const char* g) override {
      rlimit old{};
      ::getrlimit(RLIMIT_FSIZE, &old);
      rlimit small = old;
      small.rlim_cur = 64;
      auto previous = std::signal(SIGXFSZ, SIG_IGN);
      ::setrlimit(RLIMIT_FSIZE, &small);
      const bool ok = real->Write(p, m, g);
      ::setrlimit(RLIMIT_FSIZE, &old);
      std::signal(SIGXFSZ, previous);
      return ok;
    }
    std::string GetLastError() const override { return real->GetLastError(); }
  } blocked;
  EXPECT_FALSE(project.Save(model, &blocked, file, staging, nullptr, true, error));
  EXPECT_NE(error.find("Cannot"), std::string::npos) << error;
  EXPECT_EQ(ReadText(file), original);
}

}  // namespace
