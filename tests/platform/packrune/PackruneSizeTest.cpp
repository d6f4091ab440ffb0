// Archives that lie about their sizes: entries that hold more than they
// declare, totals past the unpack limit and declared sums that overflow.
// The hostile archives are made here: libzip writes a sound one, then the
// declared sizes are patched as a hostile tool would write them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PackruneTestUtil.h"
#include "packrune/Packrune.h"

namespace fs = std::filesystem;

namespace {

using packrunetest::ReadAll;
using packrunetest::WriteFile;

// Every file under the folder with its content.
std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).generic_string();
    files[e.is_directory() ? rel + "/" : rel] = e.is_directory() ? "" : ReadAll(e.path());
  }
  return files;
}

std::uint16_t Get16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t Get32(const std::string& b, std::size_t at) {
  return Get16(b, at) | static_cast<std::uint32_t>(Get16(b, at + 2)) << 16;
}
void Put(std::string& b, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put32At(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Makes the named entry declare `size` unpacked bytes, in its central
// directory record and in its local header alike. False when no entry has
// that name.
bool DeclareSize(std::string& bytes, const std::string& name, std::uint32_t size) {
  const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos) return false;
  std::size_t at = Get32(bytes, end + 16);
  for (unsigned i = 0, n = Get16(bytes, end + 10); i < n; ++i) {
    if (Get32(bytes, at) != 0x02014b50) return false;
    const std::size_t nameLen = Get16(bytes, at + 28);
    const std::size_t skip = nameLen + Get16(bytes, at + 30) + Get16(bytes, at + 32);
    if (bytes.compare(at + 46, nameLen, name) == 0) {
      Put32At(bytes, at + 24, size);
      Put32At(bytes, Get32(bytes, at + 42) + 22, size);
      return true;
    }
    at += 46 + skip;
  }
  return false;
}

// An entry of a test archive: its real data and the size it declares
// (its real size when `declared` is negative).
struct tagSizedEntry {
  std::string name;
  std::string data;
  std::int64_t declared = -1;
  bool stored = false;
};

// Writes the entries with libzip, then under-states the sizes asked for.
void WriteLying(const fs::path& archive, const std::vector<tagSizedEntry>& entries) {
  fs::remove(archive);
  int err = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  for (const tagSizedEntry& e : entries) {
    zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
    ASSERT_GE(index, 0) << e.name;
    ASSERT_EQ(zip_set_file_compression(za, static_cast<zip_uint64_t>(index),
                                       e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0),
              0);
  }
  ASSERT_EQ(zip_close(za), 0);
  std::string bytes = ReadAll(archive);
  for (const tagSizedEntry& e : entries) {
    if (e.declared >= 0) {
      ASSERT_TRUE(DeclareSize(bytes, e.name, static_cast<std::uint32_t>(e.declared))) << e.name;
    }
  }
  WriteFile(archive, bytes);
}

// An archive whose entries declare the given unpacked sizes in zip64
// fields; each holds an empty deflate stream.
std::string Zip64Declaring(const std::vector<std::uint64_t>& sizes) {
  const std::string data("\x03\x00", 2);
  std::string local, central;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::string name = "e" + std::to_string(i) + ".bin";
    const std::uint64_t offset = local.size();
    std::string extra;
    Put(extra, 0x0001, 2);
    Put(extra, 16, 2);
    Put(extra, sizes[i], 8);
    Put(extra, data.size(), 8);
    // Local header.
    Put(local, 0x04034b50, 4);
    Put(local, 45, 2);
    Put(local, 0, 2);
    Put(local, 8, 2);
    Put(local, 0, 2);
    Put(local, 0x21, 2);
    Put(local, 0, 4);
    Put(local, 0xFFFFFFFF, 4);
    Put(local, 0xFFFFFFFF, 4);
    Put(local, name.size(), 2);
    Put(local, extra.size(), 2);
    local += name + extra + data;
    // Central directory record.
    Put(central, 0x02014b50, 4);
    Put(central, 45, 2);
    Put(central, 45, 2);
    Put(central, 0, 2);
    Put(central, 8, 2);
    Put(central, 0, 2);
    Put(central, 0x21, 2);
    Put(central, 0, 4);
    Put(central, 0xFFFFFFFF, 4);
    Put(central, 0xFFFFFFFF, 4);
    Put(central, name.size(), 2);
    Put(central, extra.size(), 2);
    Put(central, 0, 2);
    Put(central, 0, 2);
    Put(central, 0, 2);
    Put(central, 0, 4);
    Put(central, offset, 4);
    central += name + extra;
  }
  std::string out = local + central;
  Put(out, 0x06054b50, 4);
  Put(out, 0, 2);
  Put(out, 0, 2);
  Put(out, sizes.size(), 2);
  Put(out, sizes.size(), 2);
  Put(out, central.size(), 4);
  Put(out, local.size(), 4);
  Put(out, 0, 2);
  return out;
}

// While it lives, no file of this process may grow past the given size: a
// write beyond it fails (EFBIG) instead of going on.
class CFileSizeCap {
 public:
  explicit CFileSizeCap(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cap = m_old;
    cap.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &cap);
  }
  ~CFileSizeCap() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldSignal);
  }
  CFileSizeCap(const CFileSizeCap&) = delete;
  CFileSizeCap& operator=(const CFileSizeCap&) = delete;

 private:
  rlimit m_old{};
  void (*m_oldSignal)(int) = nullptr;
};

constexpr std::size_t kBuffer = 64 * 1024;  // the unpacker's read buffer

class PackruneSizeTest : public packrunetest::CScratchFolderTest {
 protected:
  PackruneSizeTest() : CScratchFolderTest("packrune_size_test_") {}
};

// An entry that yields more than it declares is refused as soon as it
// passes its declared size, with the archive and the entry named; the
// folder it was unpacked into keeps what it held, and a new folder is not
// left behind.
TEST_F(PackruneSizeTest, EntryHoldingMoreThanItDeclaresIsRefusedAndLeavesNothing) {
  const std::string zeros(8 << 20, '\0');
  struct Case {
    const char* what;
    std::vector<tagSizedEntry> entries;
    const char* liar;
    std::uint64_t declared;
  };
  const Case cases[] = {
      {"8 MB of zeros declared as 1 KB",
       {{"PanelCraft.xml", "<x/>"}, {"Bitmaps/big.bin", zeros, 1024}},
       "Bitmaps/big.bin",
       1024},
      {"declared empty", {{"big.bin", zeros, 0}}, "big.bin", 0},
      {"the liar first, sound entries after",
       {{"Bitmaps/big.bin", zeros, 100000}, {"PanelCraft.xml", "<y/>"}, {"Bitmaps/a.bmp", "BM"}},
       "Bitmaps/big.bin",
       100000},
      {"stored, not compressed", {{"s.bin", std::string(30000, 's'), 500, true}}, "s.bin", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path archive = dir_ / "lying.jvf";
    WriteLying(archive, c.entries);
    ASSERT_LT(fs::file_size(archive), 100u * 1024);

    // A folder that holds the user's files: they stay as they were.
    const fs::path out = dir_ / "out";
    fs::remove_all(out);
    WriteFile(out / "PanelCraft.xml", "the user's own");
    WriteFile(out / "keep" / "k.txt", "kept");
    const auto before = Contents(out);
    ZOvArchive reader;
    ASSERT_TRUE(reader.Open(archive)) << reader.GetLastError();
    reader.SetUnpackLimit(std::numeric_limits<std::uint64_t>::max());
    {
      // Writing more than the declared size and one buffer would fail here
      // with another error.
      CFileSizeCap cap(c.declared + kBuffer);
      EXPECT_FALSE(reader.ExtractAll(out));
    }
    const std::string& error = reader.GetLastError();
    EXPECT_NE(error.find(archive.string()), std::string::npos) << error;
    EXPECT_NE(error.find(std::string("entry ") + c.liar + " holds more than the " +
                         std::to_string(c.declared) + " bytes it declares"),
              std::string::npos)
        << error;
    EXPECT_EQ(Contents(out), before);

    // A folder that did not exist does not stay.
    const fs::path fresh = dir_ / "fresh" / "deeper";
    {
      CFileSizeCap cap(c.declared + kBuffer);
      EXPECT_FALSE(reader.ExtractAll(fresh));
    }
    EXPECT_FALSE(fs::exists(dir_ / "fresh"));

    std::string comment;
    ZOvZip zip;
    zip.SetUnpackLimit(std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(zip.Unzip(archive, fresh, comment));
    EXPECT_NE(zip.GetLastError().find("bytes it declares"), std::string::npos)
        << zip.GetLastError();
    EXPECT_FALSE(fs::exists(dir_ / "fresh"));
  }
}

// The unpack limit: declared totals past it are refused before anything is
// written, an under-stated entry cannot carry the total past it, and sound
// archives within it unpack whole.
TEST_F(PackruneSizeTest, UnpackLimitHoldsWhateverTheArchiveDeclares) {
  constexpr std::uint64_t kLimit = 64 * 1024;
  struct Case {
    const char* what;
    std::vector<tagSizedEntry> entries;
    const char* error;  // nullptr: unpacks
  };
  const Case cases[] = {
      {"within the limit",
       {{"a.bin", std::string(10000, 'a')}, {"d/b.bin", std::string(20000, 'b')}},
       nullptr},
      {"exactly the limit", {{"a.bin", std::string(kLimit, 'a')}}, nullptr},
      {"empty entries", {{"a.bin", ""}, {"d/", ""}}, nullptr},
      {"one byte past the limit", {{"a.bin", std::string(kLimit + 1, 'a')}}, "unpacks too large"},
      {"two entries past it together",
       {{"a.bin", std::string(40000, 'a')}, {"b.bin", std::string(40000, 'b')}},
       "unpacks too large"},
      {"an under-stated entry would pass it",
       {{"a.bin", std::string(10000, 'a')}, {"b.bin", std::string(1 << 20, 'b'), 10000}},
       "entry b.bin holds more than the 10000 bytes it declares"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path archive = dir_ / "archive.zip";
    WriteLying(archive, c.entries);
    const fs::path out = dir_ / "out";
    fs::remove_all(out);
    ZOvZip zip;
    zip.SetUnpackLimit(kLimit);
    std::string comment;
    const bool ok = zip.Unzip(archive, out, comment);
    if (!c.error) {
      ASSERT_TRUE(ok) << zip.GetLastError();
      for (const tagSizedEntry& e : c.entries) {
        if (e.name.back() == '/')
          EXPECT_TRUE(fs::is_directory(out / e.name)) << e.name;
        else
          EXPECT_EQ(ReadAll(out / e.name), e.data) << e.name;
      }
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(zip.GetLastError().find(c.error), std::string::npos) << zip.GetLastError();
    EXPECT_NE(zip.GetLastError().find(archive.string()), std::string::npos) << zip.GetLastError();
    EXPECT_FALSE(fs::exists(out));
  }
}

// Declared sizes whose sum does not fit 64 bits must not wrap round to a
// small total that passes any limit.
TEST_F(PackruneSizeTest, DeclaredSumThatOverflowsIsRefused) {
  constexpr std::uint64_t kHuge = std::numeric_limits<std::int64_t>::max();
  const fs::path archive = dir_ / "overflow.zip";
  WriteFile(archive, Zip64Declaring({kHuge, kHuge, kHuge}));
  ZOvArchive reader;
  ASSERT_TRUE(reader.Open(archive)) << reader.GetLastError();
  for (std::uint64_t limit : {std::numeric_limits<std::uint64_t>::max(), std::uint64_t{1} << 30}) {
    SCOPED_TRACE(limit);
    reader.SetUnpackLimit(limit);
    EXPECT_FALSE(reader.ExtractAll(dir_ / "out"));
    EXPECT_NE(reader.GetLastError().find("declares sizes that add up past any limit (at e2.bin)"),
              std::string::npos)
        << reader.GetLastError();
    EXPECT_NE(reader.GetLastError().find(archive.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "out"));
  }
  // The same fields with sizes that fit are read as declared: one entry
  // declaring more than the limit is refused as too large.
  WriteFile(archive, Zip64Declaring({kHuge}));
  ASSERT_TRUE(reader.Open(archive)) << reader.GetLastError();
  EXPECT_FALSE(reader.ExtractAll(dir_ / "out"));
  EXPECT_NE(reader.GetLastError().find("unpacks too large"), std::string::npos)
      << reader.GetLastError();
}

}  // namespace
