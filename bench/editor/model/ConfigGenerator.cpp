/*
 * Makes test data in two halves that must be given the same folder and shape: one writes the
 * bitmap files, the other feeds the data manager the images, devices, pages, buttons and actions
 * that refer to each other by id. Ids come from running counters that start at 1, so a link can
 * name an object before it is added.
 */
#include "ConfigGenerator.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "model/datamanager/DataManager.h"
#include "model/datamodel/IrAction.h"

namespace {

// Returns a complete uncompressed 24-bit BMP. Rows are padded to a multiple of four bytes: at w =
// 33 the 99 pixel bytes take a row of 100, so 24 rows make a file of 54 + 2400 bytes.
std::vector<std::uint8_t> Bmp(int w, int h, std::uint32_t fill) {
  std::size_t row = ((static_cast<std::size_t>(w) * 24 + 31) / 32) * 4;
  std::vector<std::uint8_t> b(54 + row * static_cast<std::size_t>(h), 0);
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<std::uint32_t>(b.size()));
  put(10, 54);
  put(14, 40);
  put(18, static_cast<std::uint32_t>(w));
  put(22, static_cast<std::uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  for (std::size_t i = 54; i + 2 < b.size(); i += 3) {
    b[i] = static_cast<std::uint8_t>(fill);
    b[i + 1] = static_cast<std::uint8_t>(fill >> 8);
    b[i + 2] = static_cast<std::uint8_t>(fill >> 16);
  }
  return b;
}

// The index counts from 0 while image ids count from 1, so image id 1 names img0.bmp. The name
// must stay in step with the one WriteGeneratorImages gives its files.
std::string ImageName(int index) {
  return std::string(".\\Bitmaps\\img").append(std::to_string(index)).append(".bmp");
}

}  // namespace

void WriteGeneratorImages(const std::filesystem::path& folder, const GeneratorShape& shape) {
  std::filesystem::create_directories(folder / "Bitmaps");
  int total = shape.distinctImages + shape.duplicateImages;
  for (int i = 0; i < total; ++i) {
    // Duplicates repeat the bytes of the first distinct images.
    int source = i < shape.distinctImages ? i : i - shape.distinctImages;
    std::vector<std::uint8_t> bytes =
        Bmp(32 + source % 16, 24, 0x10000u * static_cast<unsigned>(source) + 77u);
    std::ofstream out(
        folder / "Bitmaps" / std::string("img").append(std::to_string(i)).append(".bmp"),
        std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
}

void BuildGeneratedConfiguration(CDataManager& m, const std::filesystem::path& folder,
                                 const GeneratorShape& shape) {
  m.SetLoadedFolder(folder.string());
  int images = shape.distinctImages + shape.duplicateImages;
  for (int i = 0; i < images; ++i) {
    IXmlImage* img = m.AddImage(i + 1);
    img->SetFileName(ImageName(i).c_str());
    img->SetTransparencyType(TRANSPARENCY_BITMAP);
  }
  // These run on across devices and pages and are not reset, which keeps ids unique in the whole
  // configuration.
  int pageId = 0, buttonId = 0, listId = 0, actionId = 0, imageUse = 0;
  for (int d = 0; d < shape.devices; ++d) {
    IXmlDevice* device = m.AddDevice(d + 1);
    device->SetLabel(std::string("Device ").append(std::to_string(d)));
    // The last device ends the chain with 0: of 40 devices, index 38 links to 40 and index 39 to
    // none.
    device->SetNextDeviceId(d + 2 <= shape.devices ? d + 2 : 0);
    device->SetFirstPageId(pageId + 1);
    for (int p = 0; p < shape.pagesPerDevice; ++p) {
      IXmlPage* page = m.AddPage(++pageId);
      page->SetLabel(std::string("Page ").append(std::to_string(p)));
      page->SetNextPageId(p + 1 < shape.pagesPerDevice ? pageId + 1 : 0);
      for (int b = 0; b < shape.buttonsPerPage; ++b) {
        page->AddItem(++buttonId);
        IXmlButton* button = m.AddButton(buttonId);
        // Ten buttons to a row: b = 23 lands at 180, 140.
        button->SetPosition(tagPosition{b % 10 * 60, b / 10 * 70});
        if (shape.buttonWidth > 0)
          button->SetDimension(tagDimension{shape.buttonWidth, shape.buttonHeight});
        button->SetLabel(std::to_string(buttonId).insert(0, 1, 'B'));
        // The first imageUses buttons cycle through the image ids, so a shape with uses needs at
        // least one image. With 2000 uses of 1000 images each id is used twice.
        if (imageUse < shape.imageUses) button->SetImageId(imageUse++ % images + 1);
        button->SetActionList(++listId);
        IXmlActionList* list = m.AddActionList(listId);
        for (int a = 0; a < shape.actionsPerButton; ++a) {
          ++actionId;
          // As 7 and 100 share no factor, any 100 consecutive button ids hit each remainder once,
          // so exactly aliasPercent of them begin with an alias. At 10 percent, button 1 (7) does
          // and button 2 (14) does not.
          bool alias = a == 0 && (buttonId * 7) % 100 < shape.aliasPercent;
          if (alias) {
            IXmlAliasAction* x = m.AddAliasAction(actionId);
            // Alternate button aliases into the first device and jumps.
            if (buttonId % 2) {
              x->SetAliasType(ALIAS_BUTTON);
              x->SetButtonId(1 + buttonId % shape.buttonsPerPage);
            } else {
              x->SetAliasType(ALIAS_JUMP);
              x->SetPageId(1 + buttonId % shape.pagesPerDevice);
            }
          } else if (a == 1) {
            m.AddDelayAction(actionId)->SetDelay(100 * a);
          } else if (a == 2) {
            m.AddSpecialAction(actionId)->SetSpecialType("Page Up");
          } else {
            IXmlIrCodeAction* ir = m.AddIrCodeAction(actionId);
            ir->SetName(std::string("Code ").append(std::to_string(actionId)));
          }
          list->AddAction(actionId);
        }
      }
    }
  }
  m.SetFirstDeviceId(1);
}
