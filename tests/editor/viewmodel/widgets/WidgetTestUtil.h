// Shared helpers of the widget tests: a recording canvas view and a small
// configuration with one device and its pages.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/datamanager/DataManager.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/GroupElement.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"
#include "viewmodel/painters/PageChrome.h"
#include "viewmodel/widgets/LeafWidgets.h"
#include "viewmodel/widgets/MulSelWidget.h"
#include "viewmodel/widgets/PageWidget.h"
#include "viewmodel/widgets/WidgetFactory.h"
#include "viewmodel/widgets/WidgetView.h"

namespace widgettest {

// Stands in for the canvas window. The public fields at the end are both the answers a test sets
// for the widgets' questions and the record of what the widgets reported.
class CFakeView : public IWidgetView {
 public:
  int GetZoomIndex() const override { return zoomIndex; }
  // The rectangles pile up in call order and nothing here empties the list, so a test that wants
  // only the later ones has to clear it itself.
  void InvalidateWidgetRect(const tagCanvasRect& rect) override { invalidated.push_back(rect); }
  void ShowPositionInStatusBar(int x, int y, int w, int h, bool clear) override {
    // Holds the last call only, as "clear" or as position and size: 10, 20, 30, 40 is stored as
    // "10,20 30x40".
    status = clear ? std::string("clear")
                   : std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                         std::to_string(h);
  }
  void ShowTextInStatusBar(const std::string& text) override { statusText = text; }
  void ShowKindInStatusBar(int kind) override { statusKind = kind; }
  void RequestRefresh() override { ++refreshRequests; }
  void GetGridDisplay(bool& show, bool& onTop) const override {
    show = showGrid;
    onTop = gridOnTop;
  }
  bool IsBorderShown() const override { return showBorder; }
  bool IsSnapActive() const override { return snap; }

  // Index 2 is the unzoomed view, so by default one page pixel is one canvas pixel.
  int zoomIndex = 2;
  std::vector<tagCanvasRect> invalidated;
  std::string status;
  std::string statusText;
  // Stays -1 until a widget reports a kind.
  int statusKind = -1;
  int refreshRequests = 0;
  bool showGrid = false;
  bool gridOnTop = false;
  bool showBorder = false;
  bool snap = false;
};

// A 24-bit bottom-up BMP filled with one colour.
inline std::vector<std::uint8_t> MakeBmp(int width, int height) {
  // BMP rows are padded to whole 4-byte units. A width of 3 needs 72 bits: (72 + 31) / 32 = 3
  // units, or 12 bytes for 9 bytes of colour.
  const std::size_t row = ((static_cast<std::size_t>(width) * 24 + 31) / 32) * 4;
  // The 54 bytes are the 14-byte file header and the 40-byte info header. The buffer starts as
  // 0x40 throughout, which makes every pixel the same grey, so each header byte has to be written
  // below, zeros included.
  std::vector<std::uint8_t> b(54 + row * height, 0x40);
  // BMP numbers are little-endian. Writing byte by byte gives that on any host: 640 is 0x280 and
  // becomes 80 02 00 00.
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(6, 0);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  // A positive height marks the rows as stored bottom-up.
  put32(22, static_cast<std::uint32_t>(height));
  put16(26, 1);
  put16(28, 24);
  put32(30, 0);
  put32(34, static_cast<std::uint32_t>(row * height));
  put32(38, 2835);
  put32(42, 2835);
  put32(46, 0);
  put32(50, 0);
  return b;
}

inline std::unique_ptr<CImageSource> MakeImage(int width, int height) {
  auto image = std::make_unique<CImageSource>();
  image->LoadFromBytes(MakeBmp(width, height));
  return image;
}

// One device with pages; items are placed by page pixels.
class CWidgetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The chrome geometry and the application kind are static state shared by all tests in the
    // process, so they are put back here before anything is built on them.
    CPageChromeGeometry::Reset();
    CWidgetFactory::SetApplicationKind(CWidgetFactory::PRODUCT_APPLICATION_KIND);
    device = m.CreateDevice(false);
    device->SetLabel("TV");
    // The device has to exist before AddPage runs, since AddPage hangs each new page on it.
    m.AppendDevice(device);
    page = AddPage("Main", PAGETYPE_NORMAL);
  }
  void TearDown() override {
    // The page widgets were built with pointers to the device, a page and the view, and go first,
    // while those and the factory still exist.
    widgets.clear();
    CWidgetFactory::DestroyInstance();
  }

  CPageElement* AddPage(const std::string& label, int type) {
    CPageElement* p = m.CreatePage();
    p->SetLabel(label);
    device->AddPage(p);
    // The device gives its pages its own type; tests choose theirs.
    p->SetPageType(type);
    return p;
  }
  CButtonElement* AddButton(CPageElement* on, int x, int y, int w, int h,
                            const std::string& label = "B") {
    CButtonElement* b = m.CreateButton();
    // Position, size and label are set before AddItem, so the page receives a finished item.
    b->SetPosition({x, y});
    b->SetDimension({w, h});
    b->SetLabel(label);
    on->AddItem(b);
    return b;
  }
  CPanelElement* AddPanel(CPageElement* on, int x, int y, int w, int h,
                          const std::string& text = "P") {
    CPanelElement* p = m.CreatePanel();
    p->SetPosition({x, y});
    p->SetDimension({w, h});
    p->SetLabel(text);
    on->AddItem(p);
    return p;
  }
  CStatusFieldElement* AddStatusField(CPageElement* on, int x, int y, int w, int h) {
    CStatusFieldElement* s = m.CreateStatusField();
    s->SetPosition({x, y});
    s->SetDimension({w, h});
    on->AddItem(s);
    return s;
  }
  // A page widget at canvas origin (0, 0) for the page.
  CPageWidget* Show(CPageElement* p) {
    // Earlier widgets stay alive when another page is shown. The returned pointer holds until
    // TearDown, because a growing vector moves the unique_ptrs and not the widgets.
    widgets.push_back(std::make_unique<CPageWidget>(device, p, &view));
    widgets.back()->SetOrigin({0, 0});
    widgets.back()->SetSelected(true);
    return widgets.back().get();
  }
  // The canvas point of a page pixel on a shown page.
  static tagPosition At(const CPageWidget* w, int x, int y, float f = 1.0f) {
    // f has to match the view's zoom. The products are cut to whole pixels before the origin is
    // added: page x 15 at 0.5 lands 7 pixels right of the inner origin.
    const tagPosition o = w->GetFrame().GetInnerOrigin();
    return {o.x + static_cast<int>(x * f), o.y + static_cast<int>(y * f)};
  }

  CDataManager m;
  // Plain pointers to elements made by the data manager above; the fixture never deletes them.
  CDeviceElement* device = nullptr;
  CPageElement* page = nullptr;
  CFakeView view;
  std::vector<std::unique_ptr<CPageWidget>> widgets;
};

}  // namespace widgettest
