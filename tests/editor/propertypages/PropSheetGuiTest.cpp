// The properties window's real windows over a real page canvas: selecting
// on the canvas picks the sheet, typing and clicking in the pages submit
// one undoable command each, and refusals leave the model alone.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <algorithm>
#include <fstream>

#include "PropTestKit.h"
#include "WxTestApp.h"
#ifdef KP_WITH_BINFORGE
#include "BinaryCheck.h"
#include "binforge/BinForge.h"
#include "markweave/Markweave.h"
#endif
#include "model/datamodel/ExtenderElement.h"
#include "model/datamodel/ImageSource.h"
#include "propertypages/ui/PageWindows.h"
#include "propertypages/ui/SheetWindow.h"
#include "services/CommandIds.h"
#include "viewmodel/painters/WidgetLabel.h"
#include "viewmodel/widgets/LeafWidgets.h"
#include "viewmodel/widgets/PageWidget.h"
#include "views/canvas/CanvasCommands.h"
#include "views/canvas/CanvasPane.h"
#include "views/canvas/PageView.h"

using namespace proptest;
namespace fs = std::filesystem;

namespace {

using wxtest::Flush;
using wxtest::g_wxReady;

const auto* g_env =
    ::testing::AddGlobalTestEnvironment(new wxtest::WxEnvironment("editor_propertypages_gui_test"));

// The application's side of the properties window, as the editor has it.
class Services : public IEditorServices {
 public:
  void SetActivePropertyView(IPropertySelectionView* view, int kind) override {
    CPropSheetMgr::GetInstance()->SetActiveView(view, kind);
  }
  void UpdatePropertySheet() override { CPropSheetMgr::GetInstance()->UpdatePropertySheet(); }
  void SetActivePropertyPage(int kind) override {
    CPropSheetMgr::GetInstance()->SetActivePage(kind);
  }
  void ShowProperties(bool show) override { CPropSheetMgr::GetInstance()->Show(show); }
  bool IsPropertiesVisible() override { return CPropSheetMgr::GetInstance()->IsVisible(); }
  void FocusPropertySheet() override { CPropSheetMgr::GetInstance()->SetFocusToSheet(); }
  void CommitPropertyEdits() override { CPropSheetMgr::GetInstance()->CommitActivePage(); }
};

class PropSheetGuiTest : public ManagerTest {
 protected:
  void SetUp() override {
    if (!g_wxReady) GTEST_SKIP() << "no display";
    ManagerTest::SetUp();
    SetEditorServices(&services);
    frame = new wxFrame(nullptr, wxID_ANY, "canvas", wxDefaultPosition, wxSize(1000, 800));
    RegisterPropertySheetWindows(frame);
    mgr->SetMessageSink(&messages);  // no message boxes in tests
    ASSERT_TRUE(mgr->CreateSheets());
    view = dynamic_cast<CPageView*>(CreateCanvasPane(frame, &doc));
    ASSERT_NE(view, nullptr);
    frame->Show();
    view->ShowPage(doc.page, doc.device);
    view->OnActivateView(true, false);
    Flush();
    // The canvas's Properties command shows the window.
    Menu(ID_PROPERTIES_WINDOW);
    ASSERT_TRUE(mgr->IsVisible());
  }
  void TearDown() override {
    if (!g_wxReady) return;
    SetImageFileChooser({});
    if (frame) frame->Destroy();
    Flush();
    SetEditorServices(nullptr);
    CPropSheetMgr::SetSheetWindowFactory(nullptr);
    ManagerTest::TearDown();
  }
  void Menu(int command) {
    wxCommandEvent e(wxEVT_MENU, canvas::ToMenuId(command));
    e.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(e);
    Flush();
  }
  // A left click on a page pixel of the shown page.
  void ClickAt(tagPosition pixel) {
    CPageWidget* w = view->GetPageWidget(0);
    const tagCanvasRect inner = w->GetFrameRect();
    const float f = view->GetZoomFactor();
    const canvas::tagCanvasPoint c = view->LogicalToClient(
        {inner.x + static_cast<int>(pixel.x * f), inner.y + static_cast<int>(pixel.y * f)});
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
      wxMouseEvent e(type);
      e.m_x = c.x;
      e.m_y = c.y;
      e.m_leftDown = type == wxEVT_LEFT_DOWN;
      e.SetEventObject(view);
      view->GetEventHandler()->ProcessEvent(e);
    }
    Flush();
  }
  CPropertiesSheetDialog* Dialog() {
    CPropertiesPropSheet* sheet = mgr->GetCurrentSheet();
    return sheet ? dynamic_cast<CPropertiesSheetDialog*>(sheet->GetWindow()) : nullptr;
  }
  // Clicks the tab of a page kind.
  void Tab(int pageKind) {
    CPropertiesSheetDialog* d = Dialog();
    for (int i = 0; i < d->GetSheet().GetPageCount(); ++i)
      if (d->GetSheet().GetPage(i)->GetPageKind() == pageKind) d->GetNotebook()->SetSelection(i);
    Flush();
  }
  template <class T>
  T* Control(const std::string& name) {
    wxWindow* w = wxWindow::FindWindowByName(name, Dialog());
    EXPECT_NE(w, nullptr) << name;
    return dynamic_cast<T*>(w);
  }
  void Press(const std::string& name) {
    auto* b = Control<wxButton>(name);
    ASSERT_NE(b, nullptr);
    wxCommandEvent e(wxEVT_BUTTON, b->GetId());
    e.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(e);
    Flush();
  }
  void Leave(wxWindow* control) {
    wxFocusEvent e(wxEVT_KILL_FOCUS, control->GetId());
    e.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(e);
    Flush();
  }
  void Screenshot(const std::string& name) {
    CPropertiesSheetDialog* d = Dialog();
    ASSERT_NE(d, nullptr);
    d->Raise();
    d->Refresh();
    d->Update();
    for (int i = 0; i < 5; ++i) {
      Flush();
      wxMilliSleep(20);
    }
    const wxSize size = d->GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    wxClientDC client(d);
    memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    memory.SelectObject(wxNullBitmap);
    const char* home = std::getenv("KP_TEST_HOME");
    fs::path out = fs::path(home ? home : ".") / "artifacts";
    fs::create_directories(out);
    EXPECT_TRUE(bitmap.ConvertToImage().SaveFile((out / name).string(), wxBITMAP_TYPE_PNG));
  }

  Services services;
  wxFrame* frame = nullptr;
  CPageView* view = nullptr;
};

TEST_F(PropSheetGuiTest, AButtonClickedOnTheCanvasShowsTheButtonSheet) {
  ClickAt({30, 30});
  ASSERT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_BUTTON);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_TRUE(Dialog()->IsShown());
  Tab(PAGEKIND_LABEL);
  Screenshot("properties-sheet-1.png");
  // The background: the page sheet; hiding through the command again.
  ClickAt({600, 400});
  EXPECT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_PAGE);
  Menu(ID_PROPERTIES_WINDOW);
  EXPECT_FALSE(mgr->IsVisible());
  EXPECT_FALSE(Dialog()->IsShown());
}

TEST_F(PropSheetGuiTest, ALabelTypedWithACharacterFromTheGridIsOneEntryAndTheCanvasShowsIt) {
  ClickAt({30, 30});
  Tab(PAGEKIND_LABEL);
  auto* edit = Control<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetValue(), "Play");
  edit->SetInsertionPointEnd();
  edit->WriteText(" Caf");
  Press(std::string(pagectl::CHARSET) + "2");
  Press(std::string(pagectl::CHARACTER) + "4");  // é
  EXPECT_EQ(doc.history->GetCount(), 0);
  // The canvas previews it before anything is submitted.
  auto* widget = dynamic_cast<CButtonWidget*>(view->GetPageWidget(0)->FindWidget(doc.button));
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->GetLabel()->GetText(), "Play Caf\xE9");
  Tab(PAGEKIND_APPEARANCE);  // the page is left
  EXPECT_EQ(doc.history->GetCount(), 1);
  EXPECT_EQ(doc.button->GetLabel(), "Play Caf\xE9");
  EXPECT_EQ(widget->GetLabel()->GetText(), "Play Caf\xE9");
  doc.history->Undo();
  Flush();
  EXPECT_EQ(doc.button->GetLabel(), "Play");
  Tab(PAGEKIND_LABEL);
  EXPECT_EQ(edit->GetValue(), "Play");
  doc.history->Redo();
  Flush();
  EXPECT_EQ(edit->GetValue(), wxString::FromUTF8("Play Caf\xC3\xA9"));
}

TEST_F(PropSheetGuiTest, AWidthTypedAndLeftIsOneEntry) {
  ClickAt({30, 30});
  Tab(PAGEKIND_DIMENSIONS);
  auto* width = Control<wxTextCtrl>(std::string(pagectl::FIELD) + "width");
  ASSERT_NE(width, nullptr);
  width->SetValue("12x0");
  EXPECT_EQ(width->GetValue(), "120");
  Leave(width);
  EXPECT_EQ(doc.history->GetCount(), 1);
  EXPECT_EQ(doc.button->GetStoredDimension().width, 120);
  Leave(width);  // unchanged: nothing more
  EXPECT_EQ(doc.history->GetCount(), 1);
  doc.history->Undo();
  Flush();
  EXPECT_EQ(width->GetValue(), "60");
  doc.history->Redo();
  Flush();
  EXPECT_EQ(width->GetValue(), "120");
}

TEST_F(PropSheetGuiTest, AnImageImportedForAPanelIsOneEntryAndBadOnesAreRefused) {
  wxImage picture(48, 24);
  picture.SetRGB(wxRect(0, 0, 48, 24), 200, 30, 30);
  const fs::path good = dir / "panel.png";
  ASSERT_TRUE(picture.SaveFile(good.string(), wxBITMAP_TYPE_PNG));
  const fs::path bad = dir / "bad.png";
  std::ofstream(bad) << "no picture here";
  doc.panel->SetPosition(tagPosition{200, 200});
  view->ShowPage(doc.page, doc.device);
  ClickAt({310, 310});
  ASSERT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_PANEL);
  Tab(PAGEKIND_APPEARANCE);
  fs::path chosen = bad;
  SetImageFileChooser([&](wxWindow*) { return chosen; });
  Press(pagectl::IMPORT_RELEASED);
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(doc.history->GetCount(), 0);
  chosen = good;
  Press(pagectl::IMPORT_RELEASED);
  EXPECT_EQ(doc.history->GetCount(), 1);
  ASSERT_NE(doc.panel->GetImageSource(), nullptr);
  EXPECT_EQ(doc.panel->GetImageSource()->GetWidth(), 48);
  EXPECT_EQ(doc.panel->GetDimension().width, 48);
  doc.history->Undo();
  Flush();
  EXPECT_EQ(doc.panel->GetImageSource(), nullptr);
  doc.history->Redo();
  Flush();
  EXPECT_NE(doc.panel->GetImageSource(), nullptr);
}

class CancelPrompt : public ICommandPrompt {
 public:
  bool IsAliasWarningEnabled() override { return true; }
  int AskJumpWarning() override { return ANSWER_YES; }
  int AskExtenderWarning(int, int, int) override {
    ++asked;
    return ANSWER_CANCEL;
  }
  void ShowMessage(int) override {}
  int asked = 0;
};

TEST_F(PropSheetGuiTest, ExtenderTicksAndAddressesOnTheSystemSheet) {
  // The system device as the tree reports it. The canvas takes the window
  // back whenever it gets the keyboard, as it should; here the user works
  // in the tree, so the canvas's frame is put away first.
  frame->Hide();
  Flush();
  View tree(IPropertySelectionView::VIEWKIND_TREE, &doc);
  tree.Select(1, doc.system);
  mgr->SetActiveView(&tree, 2);
  Flush();
  ASSERT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_SYSTEM);
  Tab(PAGEKIND_EXTENDERS);
  auto* list = Control<wxListCtrl>(pagectl::EXTENDER_LIST);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetItemText(10), "Extender A");
  list->CheckItem(10, true);
  Flush();
  CExtenderElement* e = doc.m.FindExtenderByNumber(10);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(doc.history->GetCount(), 1);
  EXPECT_EQ(list->GetItemText(10, 1), "Basic");
  Screenshot("properties-sheet-4.png");
  // Referenced: the warning answered Cancel keeps it ticked and in place.
  CancelPrompt prompt;
  doc.m.SetCommandPrompt(&prompt);
  e->AddRef();
  list->CheckItem(10, false);
  Flush();
  EXPECT_EQ(prompt.asked, 1);
  EXPECT_TRUE(list->IsItemChecked(10));
  EXPECT_EQ(doc.m.FindExtenderByNumber(10), e);
  EXPECT_EQ(doc.history->GetCount(), 1);
  e->Release();
  doc.m.SetCommandPrompt(nullptr);
  // Octet 300: a clear message and no entry.
  auto* fixed = Control<wxCheckBox>(pagectl::FIXED_ADDRESS);
  ASSERT_NE(fixed, nullptr);
  Control<wxTextCtrl>(std::string(pagectl::ADDRESS) + "0")->ChangeValue("10");
  Control<wxTextCtrl>(std::string(pagectl::ADDRESS) + "3")->ChangeValue("300");
  fixed->SetValue(true);
  wxCommandEvent click(wxEVT_CHECKBOX, fixed->GetId());
  click.SetEventObject(fixed);
  click.SetInt(1);
  fixed->GetEventHandler()->ProcessEvent(click);
  Flush();
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(doc.history->GetCount(), 1);
  EXPECT_FALSE(e->UsesNetworkAddress());
  EXPECT_FALSE(fixed->GetValue());
  mgr->SetActiveView(nullptr, 0);
}

TEST_F(PropSheetGuiTest, NothingSelectedShowsTheEmptySheet) {
  ClickAt({30, 30});
  view->CloseAllPages();
  mgr->UpdatePropertySheet();
  Flush();
  ASSERT_EQ(mgr->GetCurrentSheet()->GetKind(), SHEET_EMPTY);
  EXPECT_TRUE(Dialog()->IsShown());
  Screenshot("properties-sheet-0.png");
}

}  // namespace

#ifdef KP_WITH_BINFORGE
// The edits made in the windows reach the remote: saved by our writer,
// read back equal, compiled by the shared compiler.
TEST_F(PropSheetGuiTest, EditsSurviveSaveReopenAndTheCompiler) {
  ClickAt({30, 30});
  Tab(PAGEKIND_LABEL);
  auto* edit = Control<wxTextCtrl>(pagectl::LABEL_EDIT);
  ASSERT_NE(edit, nullptr);
  edit->SetInsertionPointEnd();
  edit->WriteText(" Caf");
  Press(std::string(pagectl::CHARSET) + "2");
  Press(std::string(pagectl::CHARACTER) + "4");
  Tab(PAGEKIND_DIMENSIONS);
  auto* width = Control<wxTextCtrl>(std::string(pagectl::FIELD) + "width");
  width->SetValue("120");
  Leave(width);
  wxImage picture(48, 24);
  picture.SetRGB(wxRect(0, 0, 48, 24), 20, 120, 200);
  const fs::path png = dir / "panel.png";
  ASSERT_TRUE(picture.SaveFile(png.string(), wxBITMAP_TYPE_PNG));
  ClickAt({310, 310});
  Tab(PAGEKIND_APPEARANCE);
  SetImageFileChooser([&](wxWindow*) { return png; });
  Press(pagectl::IMPORT_RELEASED);
  ASSERT_EQ(doc.history->GetCount(), 3);

  const fs::path folder = dir / "project";
  fs::create_directories(folder);
  auto writer = CXmlParserFactory().CreateXmlParser(4, 1);
  ASSERT_TRUE(
      doc.m.Save(folder.string(), "PanelCraft.xml", writer.get(), true, "Kelvora Plus 1.0.9.0"))
      << doc.m.GetLastFileError();
  CDataManager back;
  auto reader = CXmlParserFactory().CreateXmlParser(4, 1);
  ASSERT_TRUE(back.Load(reader.get(), folder.string(), "PanelCraft.xml"))
      << back.GetLastFileError();
  std::string label;
  int buttonWidth = 0, panelWidth = 0;
  for (int d = 0; d < back.GetDeviceCountEx(false); ++d) {
    CDeviceElement* device = back.GetDeviceAt(d, false);
    for (int p = 0; device && p < device->GetPageCount(false); ++p) {
      CPageElement* page = device->GetPage(p, false);
      for (int i = 0; i < page->GetItemCount(false); ++i) {
        CItemElement* item = page->GetItem(i, false);
        if (auto* b = dynamic_cast<CButtonElement*>(item)) {
          label = b->GetLabel();
          buttonWidth = b->GetStoredDimension().width;
        }
        if (auto* pn = dynamic_cast<CPanelElement*>(item))
          panelWidth = pn->GetImageSource() ? pn->GetImageSource()->GetWidth() : 0;
      }
    }
  }
  EXPECT_EQ(label, "Play Caf\xE9");
  EXPECT_EQ(buttonWidth, 120);
  EXPECT_EQ(panelWidth, 48);

  const fs::path out = folder / "default.bin";
  const bool compiled = BinForge((folder / "PanelCraft.xml").c_str(), out.c_str(), "TX1400", 0);
  char* error = BinForge_GetError();
  EXPECT_TRUE(compiled) << (error ? error : "");
  BinForge_FreeText(error);
  const std::vector<uint8_t> image = bftest::ReadFile(out.string());
  ASSERT_FALSE(image.empty());
  const bftest::CheckReport report = bftest::CheckImage(image, nullptr);
  EXPECT_TRUE(report.ok()) << report.text();
  // The label as UTF-8: "é" through the font mapping (U+00E9) or, without
  // one, the private-use form U+F0E9.
  const std::string text(image.begin(), image.end());
  const bool found = text.find("Play Caf\xC3\xA9") != std::string::npos ||
                     text.find("Play Caf\xEF\x83\xA9") != std::string::npos;
  EXPECT_TRUE(found);
}
#endif
