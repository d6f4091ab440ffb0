/*
 * Fills an empty gallery folder with drawn images and buttons by way of the gallery's own
 * managers, so the data goes through the same calls as the editor's. Both seeders open a Session
 * through Start, which makes the folder and the database, then create categories, whose ids
 * AddImage and AddButton need. Pictures come from the painters of ImageGen and are encoded in
 * memory first. A failure ends the run with an error text and leaves what was already written, so
 * a second run on that folder is refused by Start.
 */
#include "GallerySeed.h"

#include <memory>

#include "../core/GalleryButtonManager.h"
#include "../core/GalleryFiles.h"
#include "../core/GalleryHost.h"
#include "ImageGen.h"
#include "model/datamanager/DataFactory.h"
#include "model/datamodel/ImageSource.h"

namespace galgen {
namespace fs = std::filesystem;
using namespace gallery;

namespace {

// The managers hold a pointer to db, so db stands first: members are destroyed in reverse order
// and the managers go before it.
struct Session {
  CDatabase db;
  std::unique_ptr<CGalleryBitmapManager> bitmaps;
  std::unique_ptr<CGalleryButtonManager> buttons;
};

// Bitmap files are written below the folder the gallery host names, so that folder and the given
// one must be the same; otherwise the database and its images would part.
bool Start(const fs::path& folder, Session& s, std::string& error) {
  if (folder.filename() != "Gallery" || GalleryFolder() != folder) {
    error = "The gallery host does not point at " + folder.string();
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder / "Bitmaps", ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  // An existing gallery is refused, not extended, before anything opens or changes its database.
  if (fs::exists(folder / "Gallery.dat")) {
    error = "A gallery already exists in " + folder.string();
    return false;
  }
  if (!CreateGalleryDatabase((folder / "Gallery.dat").string(), error)) return false;
  if (!s.db.OpenEx("DRIVER=SQLite3;Database=" + (folder / "Gallery.dat").string())) {
    error = s.db.GetLastError();
    return false;
  }
  s.bitmaps = std::make_unique<CGalleryBitmapManager>(&s.db);
  s.buttons = std::make_unique<CGalleryButtonManager>(&s.db);
  return true;
}

// The id is fetched before the row exists because the file name carries it: id 7 with "png" gives
// "bmp7.png". The file is written first, so a failed write adds no row without a picture.
bool AddImage(Session& s, long category, const std::vector<std::uint8_t>& bytes, const char* ext,
              std::string& error) {
  long id = s.bitmaps->GetNewBitmapId();
  std::string name = "bmp" + std::to_string(id) + "." + ext;
  if (!WriteFileAtomic(GalleryBitmapsFolder() / name, bytes) ||
      !s.bitmaps->AddBitmap(id, category, name)) {
    error = "Could not add " + name;
    return false;
  }
  return true;
}

bool AddButton(Session& s, long category, const std::string& label, Rgba colour, int w, int h,
               std::string& error) {
  std::unique_ptr<CButtonElement> e(CDataFactory::GetInstance()->CreateButton(nullptr));
  CImageSource released, pressed;
  // The pressed face uses half of each channel: {40, 110, 200} becomes {20, 55, 100}.
  Rgba dark{static_cast<std::uint8_t>(colour.r / 2), static_cast<std::uint8_t>(colour.g / 2),
            static_cast<std::uint8_t>(colour.b / 2), 255};
  released.LoadFromBytes(MakePng(w, h, ButtonFace(w, h, colour, h / 3)));
  pressed.LoadFromBytes(MakePng(w, h, ButtonFace(w, h, dark, h / 3)));
  e->SetImage(&released);
  e->SetImagePressed(&pressed);
  e->SetDimension(tagDimension{w, h});
  e->SetLabel(label);
  e->SetFont(tagFont{"STANDARD", 12});
  e->SetTextColor(tagColor(255, 255, 255, 255));
  // Alpha comes first here, as the background calls below show, so the last 0 is blue: pressed
  // text is opaque yellow, not transparent white.
  e->SetTextColorPressed(tagColor(255, 255, 255, 0));
  e->SetBackgroundColor(tagColor(255, colour.r, colour.g, colour.b));
  e->SetBackgroundColorPressed(tagColor(255, dark.r, dark.g, dark.b));
  if (!s.buttons->AddButton(category, *e)) {
    error = "Could not add button " + label;
    return false;
  }
  return true;
}

}  // namespace

bool SeedDefaultGallery(const fs::path& folder, std::string& error) {
  Session s;
  if (!Start(folder, s, error)) return false;
  long arrows = s.bitmaps->AddBitmapCategory("Arrows");
  long backgrounds = s.bitmaps->AddBitmapCategory("Backgrounds");
  long round = s.buttons->AddButtonCategory("Round Buttons");
  long wide = s.buttons->AddButtonCategory("Wide Buttons");
  // A negative id means the category was not added; one check covers all four before any image is
  // made.
  if (arrows < 0 || backgrounds < 0 || round < 0 || wide < 0) {
    error = "Could not add the categories";
    return false;
  }
  const Rgba palette[] = {
      {40, 110, 200, 255}, {200, 60, 50, 255}, {60, 160, 70, 255}, {230, 170, 30, 255}};
  for (int d = 0; d < 4; ++d)
    if (!AddImage(s, arrows, MakePng(48, 48, Arrow(48, d, palette[d])), "png", error)) return false;
  if (!AddImage(s, backgrounds,
                MakePng(640, 480, Gradient(640, 480, {10, 20, 60, 255}, {70, 120, 190, 255})),
                "png", error) ||
      !AddImage(s, backgrounds,
                MakeBmp(160, 120, Gradient(160, 120, {30, 30, 30, 255}, {120, 120, 120, 255})),
                "bmp", error))
    return false;
  const char* labels[] = {"Power", "Menu", "OK", "Back"};
  for (int i = 0; i < 4; ++i)
    if (!AddButton(s, round, labels[i], palette[i], 64, 64, error)) return false;
  if (!AddButton(s, wide, "New", {90, 90, 100, 255}, 120, 40, error) ||
      !AddButton(s, wide, "Source", {40, 110, 200, 255}, 120, 40, error))
    return false;
  // The default button: the plain wide one labelled "New".
  long def = -1;
  s.buttons->Initialize();
  // AddButton in this file reports only success, so the new button's id is found again by its
  // label. With several matches the last would win.
  for (const auto& b : s.buttons->GetButtons())
    if (b->GetLabel() == "New") def = b->GetButtonId();
  if (def < 0 || !s.buttons->SetDefaultButton(def)) {
    error = "Could not set the default button";
    return false;
  }
  return true;
}

// With images to add, imageCategories must be at least 1, since it divides the image index below.
bool SeedLargeGallery(const fs::path& folder, int images, int imageCategories, int buttons,
                      std::string& error) {
  Session s;
  if (!Start(folder, s, error)) return false;
  std::vector<long> cats;
  for (int c = 0; c < imageCategories; ++c)
    cats.push_back(s.bitmaps->AddBitmapCategory("Category " + std::to_string(c)));
  long b1 = s.buttons->AddButtonCategory("Buttons A");
  long b2 = s.buttons->AddButtonCategory("Buttons B");
  // One transaction spans all the inserts; SQLite would otherwise commit each by itself, which is
  // slow for thousands of rows.
  s.db.BeginTrans();
  for (int i = 0; i < images; ++i) {
    // The casts wrap at 256, so colours vary with i: for i = 7 red is 259, stored as 3.
    Rgba c{static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 11),
           static_cast<std::uint8_t>(i * 5), 255};
    // Incompressible-ish content keeps the archive near its real size.
    auto bytes = MakeBmp(80, 80, [&](int x, int y) {
      return Rgba{static_cast<std::uint8_t>(c.r ^ (x * 7 + y * 13)),
                  static_cast<std::uint8_t>(c.g + x * y), static_cast<std::uint8_t>(c.b ^ (x + i)),
                  255};
    });
    // Images go round the categories in turn: with 3 categories, image 4 lands in the second.
    if (!AddImage(s, cats[static_cast<std::size_t>(i % imageCategories)], bytes, "bmp", error))
      return false;
  }
  for (int i = 0; i < buttons; ++i)
    if (!AddButton(s, i % 2 ? b2 : b1, "B" + std::to_string(i),
                   {static_cast<std::uint8_t>(i * 3), 90, 160, 255}, 48, 24, error))
      return false;
  s.db.CommitTrans();
  return true;
}

}  // namespace galgen
