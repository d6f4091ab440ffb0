// The page canvas test fixture: a real window with real page widgets over a
// small configuration (two devices of two pages of two buttons each, and a
// system page), the toolkit started once for the program, and the helpers
// that drive the window with events.
#pragma once

#include <gtest/gtest.h>

#include "WxTestApp.h"
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/wx.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "FakeViewDocument.h"
#include "editor/services/dnd/DirectDropTarget.h"
#include "gallery/core/GalleryBitmapManager.h"
#include "misc/EditorRegistry.h"
#include "model/clipboard/Clipboard.h"
#include "model/datamodel/ImageSource.h"
#include "model/undoredo/DeviceCommands.h"
#include "model/undoredo/ItemCommands.h"
#include "model/undoredo/PageCommands.h"
#include "registry/Registry.h"
#include "services/CommandIds.h"
#include "services/dnd/EditorDragDrop.h"
#include "viewmodel/widgets/LeafWidgets.h"
#include "viewmodel/widgets/PageWidget.h"
#include "views/canvas/CanvasPane.h"
#include "views/canvas/PageView.h"

namespace canvas_test {

using wxtest::Flush;
using wxtest::g_wxReady;

// The canvas test programs' toolkit application.
class WxEnvironment : public wxtest::WxEnvironment {
 public:
  WxEnvironment() : wxtest::WxEnvironment("editor_canvas_gui_test") {}
};

using dndtest::CDirectDropTarget;

// Replaces the modal drag loop with moves over and a drop at given client
// points of a view for the test's lifetime.
class CScriptedDrag {
 public:
  CScriptedDrag(CPageView* view, std::vector<wxPoint> path, bool drop = true) {
    SetEditorDragLoop([this, view, path, drop](wxDropSource& source, int) -> wxDragResult {
      CDirectDropTarget target(view, source.GetDataObject());
      ++runs;
      wxDragResult result = target.OnEnter(path.front().x, path.front().y, wxDragMove);
      for (std::size_t i = 1; i < path.size(); ++i)
        result = target.OnDragOver(path[i].x, path[i].y, wxDragMove);
      acceptedOver = result == wxDragMove;
      if (!drop) {
        target.OnLeave();
        return wxDragNone;
      }
      const wxPoint end = path.back();
      if (!target.OnDrop(end.x, end.y)) return wxDragNone;
      return target.OnData(end.x, end.y, wxDragMove);
    });
  }
  ~CScriptedDrag() { SetEditorDragLoop(nullptr); }
  int runs = 0;
  bool acceptedOver = false;
};

inline bool CEditorRegistryWrite(const std::string& name, std::uint32_t value) {
  registry::CRegistry reg(CEditorRegistry::GetRegistryFile());
  reg.CreateKey(CEditorRegistry::GetSettingsKey());
  return CEditorRegistry::SetRegistryValue(name, value);
}

inline wxKeyEvent Key(wxEventType type, int code) {
  wxKeyEvent e(type);
  e.m_keyCode = code;
  return e;
}

class PageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_wxReady) GTEST_SKIP() << "no display";
    CDataManager& m = *doc.GetDataManager();
    // The system device with its system page (background of every page).
    system = m.CreateDevice(false);
    system->SetDeviceType(DEVICETYPE_SYSTEM);
    m.SetSystemDevicePtr(system);
    systemPage = m.CreatePage();
    systemPage->SetPageType(PAGETYPE_SYSTEM);
    system->AddPage(systemPage);
    for (int d = 0; d < 2; ++d) {
      CDeviceElement* device = m.CreateDevice(false);
      device->SetLabel(d == 0 ? "TV" : "DVD");
      m.AppendDevice(device);
      devices.push_back(device);
      for (int p = 0; p < 2; ++p) {
        CPageElement* page = m.CreatePage();
        page->SetLabel("Page " + std::to_string(p));
        device->AddPage(page);
        pages.push_back(page);
        for (int b = 0; b < 2; ++b) {
          CButtonElement* button = m.CreateButton();
          button->SetLabel("B" + std::to_string(b));
          button->SetPosition(tagPosition{20 + 100 * b, 40});
          button->SetDimension(tagDimension{60, 40});
          page->AddItem(button);
        }
      }
    }
    frame = new wxFrame(nullptr, wxID_ANY, "canvas", wxDefaultPosition, wxSize(1200, 900));
    pane = CreateCanvasPane(frame, &doc);
    view = dynamic_cast<CPageView*>(pane);
    ASSERT_NE(view, nullptr);
    frame->Show();
    Flush();
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    Flush();
  }
  CButtonElement* ButtonOf(int page, int index) {
    return static_cast<CButtonElement*>(pages[page]->GetItem(index, false));
  }
  // Client point of a page pixel on a shown page.
  wxPoint ClientOf(int pageIndex, tagPosition pagePixel) {
    CPageWidget* w = view->GetPageWidget(pageIndex);
    const tagCanvasRect inner = w->GetFrameRect();
    const float f = view->GetZoomFactor();
    const canvas::tagCanvasPoint c = view->LogicalToClient(
        {inner.x + static_cast<int>(pagePixel.x * f), inner.y + static_cast<int>(pagePixel.y * f)});
    return {c.x, c.y};
  }
  // A press of the left button as the window gets it.
  void Click(wxPoint client, bool shift = false, bool control = false) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.m_x = client.x;
    down.m_y = client.y;
    down.m_leftDown = true;
    down.m_shiftDown = shift;
    down.m_controlDown = control;
    down.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(down);
  }
  void Release(wxPoint client) {
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.m_x = client.x;
    up.m_y = client.y;
    up.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(up);
  }
  // The mouse moved with the button held, far enough to start a drag.
  void DragAway(wxPoint from) {
    wxMouseEvent move(wxEVT_MOTION);
    move.m_x = from.x + 20;
    move.m_y = from.y + 20;
    move.m_leftDown = true;
    move.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(move);
  }

  CFakeViewDocument doc;
  CDeviceElement* system = nullptr;
  CPageElement* systemPage = nullptr;
  std::vector<CDeviceElement*> devices;
  std::vector<CPageElement*> pages;  // TV 0, TV 1, DVD 0, DVD 1
  wxFrame* frame = nullptr;
  wxWindow* pane = nullptr;
  CPageView* view = nullptr;
};

}  // namespace canvas_test
