// A gallery in the test's own program folder, reached through the real
// data sources, with helpers to write rows and images and to snapshot the
// whole gallery for "nothing changed" checks.
#pragma once

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "GalleryTestEnv.h"
#include "gallery/core/GalleryManager.h"
#include "gallery/tools/ImageGen.h"

namespace galtest {

// A file that cannot be opened yields no characters, so a missing file reads as an empty vector.
inline std::vector<std::uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

inline void WriteAll(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  // An output stream creates the file but not its folders, so these must exist first.
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The seed changes both width and red channel: seed 0 gives 8 by 6 pixels, seed 7 gives 10 by 6
// with red starting at 7. Seeds 0 and 5 share a size but differ in colour.
inline std::vector<std::uint8_t> SmallPng(int seed = 0) {
  return galgen::MakePng(8 + seed % 5, 6, [seed](int x, int y) {
    return galgen::Rgba{static_cast<std::uint8_t>(x * 20 + seed), static_cast<std::uint8_t>(y * 30),
                        90, 255};
  });
}
inline std::vector<std::uint8_t> SmallBmp(int seed = 0) {
  return galgen::MakeBmp(5 + seed % 3, 4, [seed](int x, int y) {
    return galgen::Rgba{static_cast<std::uint8_t>(x + seed), static_cast<std::uint8_t>(y), 7, 255};
  });
}

// Every row of every table, sorted, plus the image files and their sizes.
inline std::string Snapshot(gallery::CDatabase& db, const fs::path& bitmaps) {
  std::ostringstream out;
  const char* tables[][2] = {
      {"BITMAPS", "BMP_ID,BMP_FILENAME"},
      {"BUTTONS", "BUT_ID,BUT_LABEL,BUT_BMP_ACT_PRESSED,BUT_BMP_ACT_RELEASED,BUT_FONTSIZE"},
      {"CATEGORIES", "CAT_ID,CAT_NAME"},
      {"CAT_BMP", "CBM_ID,CBM_CAT_ID,CBM_BMP_ID"},
      {"CAT_BUT", "CBU_ID,CBU_CAT_ID,CBU_BUT_ID"},
      {"GENERAL", "GEN_ID,GEN_DEFAULT_BUTTON_ID"},
      {"GRP_CAT", "GC_ID,GC_GRP_ID,GC_CAT_ID"}};
  for (auto& t : tables) {
    // One more column than commas: "CAT_ID,CAT_NAME" has one comma, so 2.
    std::size_t cols =
        static_cast<std::size_t>(std::count(t[1], t[1] + std::strlen(t[1]), ',')) + 1;
    // Sorting by the first two selected columns keeps the text independent of the order in which
    // the database returns rows.
    auto rows =
        db.Query(std::string("SELECT ") + t[1] + " FROM " + t[0] + " ORDER BY 1,2", {}, cols);
    out << t[0] << ":";
    for (auto& r : rows) {
      out << " (";
      // A value that holds no string is written as null, which keeps it distinct from an empty
      // string, written as a bare comma.
      for (auto& v : r)
        if (auto* s = std::get_if<std::string>(&v))
          out << *s << ",";
        else
          out << "null,";
      out << ")";
    }
    out << "\n";
  }
  // Directory iteration has no fixed order; the map sorts by file name so that equal folders give
  // equal text.
  std::map<std::string, std::uintmax_t> files;
  if (fs::exists(bitmaps))
    for (auto& e : fs::directory_iterator(bitmaps))
      files[e.path().filename().string()] = e.file_size();
  for (auto& [n, s] : files) out << n << "=" << s << " ";
  return out.str();
}

class GalleryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // This installs the data sources and the host, so it must run before the connection is opened
    // by its data source name.
    m_app = SetUpOdbc();
    fs::remove_all(m_app);
    // Also creates the Gallery folder above it, where the database file goes.
    fs::create_directories(Bitmaps());
    std::string error;
    ASSERT_TRUE(gallery::CreateGalleryDatabase(DbFile().string(), error)) << error;
    m_db = m_conn.Open(gallery::MakeConnectString(gallery::GALLERY_DSN));
    ASSERT_NE(m_db, nullptr) << m_conn.GetLastError();
  }
  void TearDown() override {
    // The manager is a shared instance that would otherwise carry over into the next test.
    gallery::CGalleryManager::DestroyInstance();
    m_conn.Close();
  }
  fs::path Bitmaps() const { return m_app / "Gallery" / "Bitmaps"; }
  fs::path DbFile() const { return m_app / "Gallery" / "Gallery.dat"; }
  // The condition is pasted into the SQL as it stands; the default matches every row. COUNT(*)
  // returns one row even for an empty table, so the first cell exists.
  long Count(const std::string& table, const std::string& where = "1=1") {
    auto rows = m_db->Query("SELECT COUNT(*) FROM " + table + " WHERE " + where, {}, 1);
    return std::stol(std::get<std::string>(rows[0][0]));
  }
  std::string Snap() { return Snapshot(*m_db, Bitmaps()); }

  fs::path m_app;
  gallery::CCeDatabase m_conn;
  gallery::CDatabase* m_db = nullptr;
};

}  // namespace galtest
