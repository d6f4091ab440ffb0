// The library's exports as its callers use them: argument checks, error texts,
// progress, bad input, the current folder and the font-mapping setting.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "BinaryCheck.h"
#include "FileSizeLimit.h"
#include "ImageFiles.h"
#include "TestFiles.h"
#include "binforge/BinForge.h"
#include "registry/Registry.h"

using namespace bftest;

namespace {

// Runs the library's compile call on small XML documents and checks what a caller can observe: the
// returned flag, the error text, the progress value, the omission report and the files in the
// output folder. A typical test writes c.xml into a test folder, calls BinForge with input,
// output, product and a final option, and then asks for the error text, which belongs to the
// latest call. Texts handed out by the library are copied and given back through
// BinForge_FreeText. Some tests change state of the whole process, such as the current folder, the
// file mode mask or the stored setting, and put it back afterwards.
std::string LastError() {
  char* e = BinForge_GetError();
  EXPECT_NE(e, nullptr);
  // A std::string must not be built from a null pointer, so a missing text becomes an empty string
  // after the check above has reported it. The copy is made before the library's buffer is
  // released.
  std::string s = e ? e : "";
  BinForge_FreeText(e);
  return s;
}

// The fixture folder is fixed when the tests are built, so the result does not depend on the
// current folder.
std::string Fixture(const char* name) { return ReadText(fs::path(KP_BINFORGE_FIXTURES) / name); }

// Files in dir other than the given ones (a failed compile leaves no temporary file).
std::vector<std::string> Leftovers(const fs::path& dir, std::set<std::string> expected) {
  // Reports only names that are present and not expected. An expected file that is missing goes
  // unnoticed here, so tests that need the output check for it separately. Folders count as
  // entries, but their contents are not searched.
  std::vector<std::string> extra;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!expected.count(e.path().filename().string())) extra.push_back(e.path().filename());
  }
  return extra;
}

// The ASSERT leaves only this helper, not the test that called it; it keeps an empty image from
// reaching the checker.
void ExpectValidBinary(const fs::path& p) {
  const std::vector<uint8_t> img = ReadFile(p.string());
  ASSERT_FALSE(img.empty());
  CheckReport r = CheckImage(img, nullptr);
  EXPECT_TRUE(r.ok()) << r.text();
}

// Upper and lower case are treated alike, as "vln6200" and "Vln6100" show, but the rest must match
// exactly: a trailing space or an extra digit is refused, and so are an empty and a null product.
TEST(Exports, ProductIds) {
  const fs::path dir = TestDir();
  WriteText(dir / "c.xml", Fixture("user_basic.xml"));
  struct Case {
    const char* product;
    bool ok;
  } cases[] = {{"TX1400", true},   {"vln6200", true}, {"Vln6100", true}, {"VLN6200 ", false},
               {"TX14000", false}, {"", false},       {nullptr, false}};
  for (const auto& c : cases) {
    const fs::path out = dir / "o.cf";
    // Removes the output of the previous row; otherwise a refused product would seem to have
    // written a file.
    fs::remove(out);
    EXPECT_EQ(BinForge((dir / "c.xml").c_str(), out.c_str(), c.product, 0), c.ok)
        << (c.product ? c.product : "null");
    EXPECT_EQ(LastError(), c.ok ? "" : "Unsupported ProductID");
    EXPECT_EQ(fs::exists(out), c.ok);
    if (c.ok) ExpectValidBinary(out);
  }
}

// The product is checked first: the first row has nothing right and gets the product error. Null
// and empty paths give the same error. The row with "x.xml" and no output shows that the paths are
// checked before the input is opened, as that file is never written.
TEST(Exports, ArgumentChecksInOrder) {
  struct Case {
    const char* xml;
    const char* out;
    const char* product;
    const char* error;
  } cases[] = {
      {"", "", "nonsense", "Unsupported ProductID"},
      {"", "x.cf", "TX1400", "Incorrect Inputs"},
      {"x.xml", "", "TX1400", "Incorrect Inputs"},
      {nullptr, nullptr, "TX1400", "Incorrect Inputs"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(BinForge(c.xml, c.out, c.product, 0));
    EXPECT_EQ(LastError(), c.error);
  }
}

TEST(Exports, BadInputFailsCleanly) {
  const fs::path dir = TestDir();
  std::string deep = "<ConfigurationFile>";
  // A hundred thousand levels, none of them closed. The call has to come back with an XML error
  // however deep the input goes.
  for (int i = 0; i < 100000; ++i) deep += "<Modules>";
  struct Case {
    const char* name;
    std::string xml;
    std::string out;  // relative to dir
    const char* contains;
  } cases[] = {
      {"malformed", "<ConfigurationFile><Pages></ConfigurationFile>", "o.cf", "XML error"},
      {"wrong root", "<Config/>", "o.cf", "root element"},
      {"deep nesting", deep, "o.cf", "XML error"},
      {"record error",
       "<ConfigurationFile><Pages><PAGE id=\"1\"/><PAGE id=\"1\"/></Pages>"
       "</ConfigurationFile>",
       "o.cf", "Page with id = 1 is initialized again.\n"},
      {"missing output folder", Fixture("user_basic.xml"), "nowhere/o.cf",
       "Could not correctly write "},
      {"missing output folder says why", Fixture("user_basic.xml"), "nowhere/o.cf",
       "nowhere/o.cf: No such file or directory\n"},
      {"output is a folder", Fixture("user_basic.xml"), "folder", "Could not correctly write "},
      {"output is a folder says why", Fixture("user_basic.xml"), "folder",
       "folder: Is a directory\n"},
      {"output folder is a file", Fixture("user_basic.xml"), "c.xml/o.cf",
       "c.xml/o.cf: Not a directory\n"},
      {"long missing output path", Fixture("user_basic.xml"),
       std::string(200, 'd') + "/" + std::string(200, 'e') + "/o.cf",
       "eeeee/o.cf: No such file or directory\n"},
  };
  // Made before the loop because two rows use it as their output path. It stays in place, so it is
  // on the list of expected names below.
  fs::create_directories(dir / "folder");
  for (const auto& c : cases) {
    // Besides being the input, c.xml serves one row as the parent of its output path,
    // "c.xml/o.cf", which is how the system comes to answer that it is not a directory.
    WriteText(dir / "c.xml", c.xml);
    const fs::path out = dir / c.out;
    EXPECT_FALSE(BinForge((dir / "c.xml").c_str(), out.c_str(), "TX1400", 1)) << c.name;
    const std::string e = LastError();
    // Only a fragment is compared, because the full message contains the path of the test folder.
    // The long row has folder names of 200 characters each and looks for the end of the path, so a
    // message cut short would fail it.
    EXPECT_NE(e.find(c.contains), std::string::npos) << c.name << ": " << e;
    EXPECT_EQ(e.back(), '\n') << c.name;
    // With the last argument 1, a successful compile also leaves a text file beside the output, as
    // the file mode test expects. This check therefore covers that file too.
    EXPECT_EQ(Leftovers(dir, {"c.xml", "folder"}), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(BinForge_GetProgress(), 0);
  }
  // An input that does not exist and an input that is a folder are told apart by their messages.
  EXPECT_FALSE(BinForge((dir / "missing.xml").c_str(), (dir / "o.cf").c_str(), "TX1400", 0));
  EXPECT_NE(LastError().find("Could not open the XML file"), std::string::npos);
  EXPECT_FALSE(BinForge((dir / "folder").c_str(), (dir / "o.cf").c_str(), "TX1400", 0));
  EXPECT_NE(LastError().find("is a folder"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "o.cf"));
}

TEST(Exports, WriteFailureCarriesTheSystemsReason) {
  // A write that stops part way, as on a full disk: the message keeps its
  // start and says why, and the earlier output stays.
  const fs::path dir = TestDir();
  const fs::path out = dir / "o.cf";
  WriteText(dir / "c.xml", Fixture("user_basic.xml"));
  WriteText(out, "earlier output");
  // Starts as true so that the check after the block can pass only if the call really returned
  // false.
  bool ok = true;
  {
    // The limit object lives only for this block, around the one call. The earlier output is
    // written before it and the results are read after it.
    CFileSizeLimit limit(16);
    ASSERT_TRUE(limit.ok());
    ok = BinForge((dir / "c.xml").c_str(), out.c_str(), "TX1400", 0);
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(LastError(), "Could not correctly write " + out.string() + ": File too large\n");
  EXPECT_EQ(ReadText(out), "earlier output");
  EXPECT_EQ(Leftovers(dir, {"c.xml", "o.cf"}), std::vector<std::string>{});
}

TEST(Exports, HugeTextNodeFailsWithoutOutput) {
  const fs::path dir = TestDir();
  {
    // The inner block closes the stream, so the whole text is on disk before the compile reads it.
    // One block of 1 MiB is written 100 times, giving a single value of 104,857,600 characters
    // without holding it all in memory here.
    std::ofstream xml(dir / "c.xml", std::ios::binary);
    xml << "<ConfigurationFile><Strings><STRING id=\"1\"><Value>";
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 100; ++i) xml << block;
    xml << "</Value></STRING></Strings></ConfigurationFile>";
  }
  EXPECT_FALSE(BinForge((dir / "c.xml").c_str(), (dir / "o.cf").c_str(), "TX1400", 0));
  EXPECT_NE(LastError().find("is longer than"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "o.cf"));
}

TEST(Exports, FailedCompileKeepsTheOldOutput) {
  const fs::path dir = TestDir();
  WriteText(dir / "o.cf", "old");
  WriteText(dir / "c.xml", "<ConfigurationFile><Pages>");
  EXPECT_FALSE(BinForge((dir / "c.xml").c_str(), (dir / "o.cf").c_str(), "TX1400", 0));
  // The old content must survive a failed compile byte for byte, not merely a file of that name.
  EXPECT_EQ(ReadText(dir / "o.cf"), "old");
  // The next call starts afresh and succeeds.
  WriteText(dir / "c.xml", Fixture("user_basic.xml"));
  EXPECT_TRUE(BinForge((dir / "c.xml").c_str(), (dir / "o.cf").c_str(), "TX1400", 0));
  EXPECT_EQ(LastError(), "");
  EXPECT_EQ(BinForge_GetProgress(), 0);
  ExpectValidBinary(dir / "o.cf");
}

TEST(Exports, BareFileNameAndTheCurrentFolder) {
  const fs::path dir = TestDir();
  WriteText(dir / "c.xml", Fixture("user_basic.xml"));
  // The current folder belongs to the whole process. The result and the folder after the call are
  // only stored at first, and the checks wait until the earlier folder is back, so a failed check
  // cannot leave later tests in the wrong place.
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  const bool ok = BinForge("c.xml", "o.cf", "TX1400", 0);
  const fs::path during = fs::current_path();
  fs::current_path(before);
  EXPECT_TRUE(ok) << LastError();
  EXPECT_EQ(during, dir);
  ExpectValidBinary(dir / "o.cf");
  // A path with a folder part leaves the current folder alone as well.
  EXPECT_TRUE(BinForge((dir / "c.xml").c_str(), (dir / "p.cf").c_str(), "TX1400", 0));
  EXPECT_EQ(fs::current_path(), before);
}

TEST(Exports, ProgressIsReadableFromAnotherThread) {
  const fs::path dir = TestDir();
  std::string pages = "<Pages>";
  // Many pages give the compile enough work for the other thread to read the progress meanwhile.
  // Each page names the next one; the last names page 20001, which is not defined, and the compile
  // is still expected to succeed.
  for (int i = 1; i <= 20000; ++i) {
    pages += "<PAGE id=\"" + std::to_string(i) + "\"><Next id=\"" + std::to_string(i + 1) +
             "\"/></PAGE>";
  }
  pages += "</Pages><Modules><MODULE id=\"1\"><FirstPage id=\"1\"/></MODULE></Modules>";
  WriteText(dir / "c.xml", UserDoc(pages, "<Device id=\"1\"/>"));
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::thread poller([&] {
    while (!done.load()) {
      const int p = BinForge_GetProgress();
      // The thread only counts bad values; the main thread checks the count once the thread has
      // ended.
      if (p < 0 || p > 100) ++bad;
    }
  });
  // The result is stored and not asserted here. Leaving the test before the join would destroy a
  // running thread object, which ends the whole program. The flag must also be set before the
  // join, or the loop would never stop.
  const bool ok = BinForge((dir / "c.xml").c_str(), (dir / "o.cf").c_str(), "TX1400", 0);
  done = true;
  poller.join();
  EXPECT_TRUE(ok) << LastError();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(BinForge_GetProgress(), 0);
  ExpectValidBinary(dir / "o.cf");
}

TEST(Exports, FontMappingComesFromTheRegistryFile) {
  const fs::path dir = TestDir();
  // The value holds the same character twice, once as the typed escape \xE9 and once as an XML
  // character reference, so each wanted text is one character repeated.
  WriteText(dir / "c.xml",
            UserDoc("<Strings><STRING id=\"1\"><Value>\\xE9&#xE9;</Value></STRING></Strings>"
                    "<Modules><MODULE id=\"1\"><Name id=\"1\"/></MODULE></Modules>",
                    "<Device id=\"1\"/>"));
  // The setting goes into the default registry file, where the compile looks for it; it is not an
  // argument of the call.
  registry::CRegistry reg(registry::CRegistry::DefaultFile());
  const char* key = "Software\\Norvell\\TaviroEdit Rizavarezazo";
  struct Case {
    std::string setting;
    std::string want;
  } cases[] = {
      {"x:c0-ff=350;", "\xD0\xB9\xD0\xB9"},
      {"", "\xEF\x83\xA9\xEF\x83\xA9"},
      {"x:c0-ff=350", "\xEF\x83\xA9\xEF\x83\xA9"},  // an entry needs its semicolon
      // A value too long for the setting's buffer is not used.
      {"x:c0-ff=350;" + std::string(8200, ' '), "\xEF\x83\xA9\xEF\x83\xA9"},
  };
  // In the first row 0xE9 lies within c0-ff and 0x350 is added, giving 0x439, whose UTF-8 form is
  // D0 B9. Without a usable entry the character is expected as U+F0E9, which is EF 83 A9. The long
  // row starts with a valid entry, so getting the unmapped form there shows that the value is
  // dropped as a whole and not cut to fit.
  for (const auto& c : cases) {
    ASSERT_EQ(reg.WriteText(key, "FontMapping", c.setting), registry::RegResult::Ok);
    ASSERT_TRUE(BinForge((dir / "c.xml").c_str(), (dir / "o.cf").c_str(), "TX1400", 0))
        << LastError();
    const std::vector<uint8_t> img = ReadFile((dir / "o.cf").string());
    // The string is built from the full byte range, so zero bytes in the image do not end the
    // search early.
    const std::string text(img.begin(), img.end());
    EXPECT_NE(text.find(c.want), std::string::npos) << c.setting.substr(0, 20);
  }
  // Removes the value so that later compiles run without a mapping.
  ASSERT_EQ(reg.DeleteValue(key, "FontMapping"), registry::RegResult::Ok);
}

}  // namespace

namespace {

// The output is written through a temporary file, yet gets a new file's usual mode.
TEST(Exports, OutputTakesTheUsualFileMode) {
  const fs::path dir = TestDir();
  WriteText(dir / "c.xml", Fixture("user_basic.xml"));
  // A new file normally gets mode 0666 less the mask, so 022 gives 0644: the owner reads and
  // writes, the others only read. The mask belongs to the whole process, so it is fixed for a
  // known result and restored before the first check.
  const mode_t old = ::umask(022);
  const bool ok = BinForge((dir / "c.xml").c_str(), (dir / "o.cf").c_str(), "TX1400", 1);
  ::umask(old);
  ASSERT_TRUE(ok) << LastError();
  const auto perms = fs::status(dir / "o.cf").permissions();
  EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Leftovers(dir, {"c.xml", "o.cf", "o.txt"}), std::vector<std::string>{});
}

// Pictures the compiler cannot convert and IR codes without a signal do not
// stop the compile: they are left out, named with their reason, and nothing
// in the binary refers to a picture left out.
TEST(Exports, WhatTheBinaryLeavesOutIsNamed) {
  const fs::path dir = TestDir();
  WriteText(dir / "good.bmp", MakeBmp24(3, 2, [](uint32_t, uint32_t) {
              return Rgba{1, 2, 3, 255};
            }));
  // Starts with the two letters of a BMP file but has no valid header after them, so it fails in
  // decoding, whereas the JPEG below is refused for its format. That gives the two different
  // reasons expected in the report.
  WriteText(dir / "broken.bmp", "BM this is no picture");
  WriteText(dir / "photo.jpg", "\xFF\xD8\xFF\xE0 not converted");
  // Everything is reachable: module 40 leads to page 30, which shows button 20 and panel 21. The
  // button has the broken picture 2 as its normal picture and the good picture 1 as its pressed
  // one, and its action list leads to the unusable code 7. The panel uses picture 3.
  const std::string xml = UserDoc(
      "<Bitmaps><BITMAP id=\"1\"><FileName>good.bmp</FileName></BITMAP>"
      "<BITMAP id=\"2\"><FileName>broken.bmp</FileName></BITMAP>"
      "<BITMAP id=\"3\"><FileName>photo.jpg</FileName></BITMAP></Bitmaps>"
      "<Actions><ACTION id=\"7\"><IRCODE><BASICIRCODE><Code>ZZ not a code</Code></BASICIRCODE>"
      "</IRCODE></ACTION></Actions>"
      "<ActionLists><ACTIONLIST id=\"8\"><Action id=\"7\"/></ACTIONLIST></ActionLists>"
      "<Items><ITEM id=\"20\"><BUTTON><BitmapNormal id=\"2\"/><BitmapPressed id=\"1\"/>"
      "<ActionList id=\"8\"/></BUTTON></ITEM>"
      "<ITEM id=\"21\"><PANEL><Bitmap id=\"3\"/></PANEL></ITEM></Items>"
      "<Pages><PAGE id=\"30\"><Item id=\"20\"/><Item id=\"21\"/></PAGE></Pages>"
      "<Modules><MODULE id=\"40\"><FirstPage id=\"30\"/></MODULE></Modules>",
      "<Device id=\"40\"/>");
  WriteText(dir / "c.xml", xml);
  const fs::path out = dir / "o.cf";
  ASSERT_TRUE(BinForge((dir / "c.xml").c_str(), out.c_str(), "TX1400", 0)) << LastError();
  // Omissions are no error: the call succeeds, the error text stays empty, and the report has a
  // call of its own.
  EXPECT_EQ(LastError(), "");
  char* text = BinForge_GetOmissions();
  ASSERT_NE(text, nullptr);
  const std::string omitted = text;
  BinForge_FreeText(text);
  const std::vector<std::string> lines = {
      "Picture 2 (broken.bmp) is left out: the picture cannot be decoded",
      "Picture 3 (photo.jpg) is left out: only BMP and PNG pictures can be sent to the remote",
      "IR code 7 sends nothing: the code ZZ not a code cannot be turned into a signal"};
  // Each search starts where the previous line was found, so the lines must appear in this order,
  // pictures before the IR code. The count of line ends then makes sure that there are three lines
  // and no more.
  size_t from = 0;
  for (const std::string& line : lines) {
    const size_t at = omitted.find(line, from);
    EXPECT_NE(at, std::string::npos) << line << "\nin:\n" << omitted;
    if (at != std::string::npos) from = at;
  }
  EXPECT_EQ(std::count(omitted.begin(), omitted.end(), '\n'), 3) << omitted;

  // One picture record, the good one; the button's normal picture is no reference.
  const std::vector<uint8_t> img = ReadFile(out.string());
  CheckReport r = CheckImage(img, nullptr);
  ASSERT_TRUE(r.ok()) << r.text();
  const std::vector<uint32_t> pictures = RecordsOfType(r, 202);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_GT(Get32(img, pictures[0] + 4), 0u);
  const std::vector<uint32_t> buttons = RecordsOfType(r, 501);
  ASSERT_EQ(buttons.size(), 1u);
  // The button record holds the offset of its picture array, and zero would mean that there is
  // none. In the array the normal picture's slot is at 8 and must be zero, as that picture was
  // left out; the pressed picture's slot is at 12 and must hold the offset of the one picture
  // record.
  const uint32_t array = Get32(img, buttons[0] + 28);
  ASSERT_NE(array, 0u);
  EXPECT_EQ(Get32(img, array + 8), 0u);
  EXPECT_EQ(Get32(img, array + 12), pictures[0]);

  // A compile without such things reports nothing.
  WriteText(dir / "c.xml", Fixture("user_basic.xml"));
  ASSERT_TRUE(BinForge((dir / "c.xml").c_str(), out.c_str(), "TX1400", 0)) << LastError();
  // The report belongs to the latest compile: the three earlier lines are gone, and the result is
  // an empty text, not null, which is still given back.
  text = BinForge_GetOmissions();
  EXPECT_STREQ(text, "");
  BinForge_FreeText(text);
}

}  // namespace
