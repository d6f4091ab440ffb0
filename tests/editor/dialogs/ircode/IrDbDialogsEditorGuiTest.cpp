// The device functions window in the running editor (see EditorGuiKit.h):
// opened from the Tools menu, a device of My Database chosen in its lists
// and one of its functions dragged with the pointer onto a button on the
// page canvas, through the toolkit's own drag loop.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/uiaction.h>

#include <string>

#include "database/core/EditorDB.h"
#include "dialogs/ircode/DeviceDialogs.h"
#include "dialogs/ircode/IrCodeDialogs.h"
#include "editor/views/canvas/PageViewFixture.h"
#include "linkwell/BasicIrCode.h"
#include "model/datamodel/ActionList.h"
#include "model/datamodel/Enumerations.h"
#include "model/datamodel/IrAction.h"
#include "services/dnd/FunctionsListBox.h"

using namespace canvas_test;

namespace {

// The factory's code set that My Database holds as Alpha TV K1.
constexpr int kAlphaSet = 1;

// The factory database's code of a function of a code set.
std::string FactoryCode(int setOfCodes, const char* function) {
  return testdb::FactoryCode(g_program / "Database" / "ComponentDatabase.db", setOfCodes, function);
}

// Tools > Device functions, from the keyboard in the main window.
void ToolsDeviceFunctions() {
  MoveTo(Frame(), {10, 10});
  WhenMenuOpens(Frame(), {'f'});  // Device &functions
  Key('T', wxMOD_ALT);
  Pump(300ms);
}

// The entry of a choice list with that text, picked as a user picks it.
void ChooseText(wxWindow* window, int id, const char* text) {
  auto* choice = dynamic_cast<wxChoice*>(window->FindWindow(id));
  ASSERT_NE(choice, nullptr) << id;
  const int index = choice->FindString(text);
  ASSERT_NE(index, wxNOT_FOUND) << text;
  ChooseEntry(choice, index);
}

// Where a list entry is pressed: the list's own hit test finds its row.
wxPoint EntryPoint(wxListBox* list, int entry) {
  const wxSize size = list->GetClientSize();
  for (int y = 2; y < size.y; y += 2)
    if (list->HitTest(wxPoint(20, y)) == entry) {
      int bottom = y;
      while (bottom + 1 < size.y && list->HitTest(wxPoint(20, bottom + 1)) == entry) ++bottom;
      return {20, (y + bottom) / 2};
    }
  ADD_FAILURE() << "entry " << entry << " is not on the screen";
  return {};
}

// A project on the canvas, as the canvas tests open it.
class IrDbDialogs : public PageViewTest {};

TEST_F(IrDbDialogs, FunctionDraggedOntoAButtonGivesItThatCode) {
  // My Database holds a TV of the factory's.
  irdb::CEditorDB* db = irdb::CEditorDB::GetInstance(false);
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(db->AddToMyDB(std::to_string(kAlphaSet), "Alpha", "TV", "K1"), 1);
  CBasicIrCode expected;
  ASSERT_TRUE(expected.FromString(FactoryCode(kAlphaSet, "Power")));

  Open(0);
  Zoom(2);
  CButtonElement* button = ButtonOf(0, 0);
  const std::string label = button->GetLabel();

  // The window opens where the user left it: right of the page.
  const wxSize screen = wxGetDisplaySize();
  CEditorRegistry::SetRegistryValue("DevFuncDlg Position X",
                                    static_cast<std::uint32_t>(screen.x - 330));
  CEditorRegistry::SetRegistryValue("DevFuncDlg Position Y", 120);
  ToolsDeviceFunctions();
  ASSERT_TRUE(PumpUntil(
      [] {
        return CDeviceFunctionsDlg::HasInstance() &&
               CDeviceFunctionsDlg::GetInstance()->IsVisible();
      },
      5s))
      << "the device functions window did not open";
  CDeviceFunctionsDlg* window = CDeviceFunctionsDlg::GetInstance();
  ChooseText(window, IDC_IR_BRAND, "Alpha");
  ChooseText(window, IDC_IR_DEVICE, "TV");
  ChooseText(window, IDC_IR_MODEL, "K1");
  CFunctionsListBox* list = window->GetFunctionList();
  ASSERT_TRUE(PumpUntil([&] { return list->FindString("Power") != wxNOT_FOUND; }, 5s));
  const int power = list->FindString("Power");

  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift);
    // The function pressed (Shift held while the button goes down gives
    // the button its name too) and pulled onto the button.
    const wxPoint press = EntryPoint(list, power);
    const wxPoint onButton = list->ScreenToClient(view->ClientToScreen(ClientOf(0, {50, 60})));
    MoveTo(list, press);
    wxUIActionSimulator sim;
    if (shift) {
      sim.KeyDown(WXK_SHIFT);
      Pump(50ms);
    }
    sim.MouseDown();
    Pump(50ms);
    if (shift) {
      sim.KeyUp(WXK_SHIFT);
      Pump(50ms);
    }
    bool accepted = false;
    const tagDragSeen drag = DragIn(list, press, {onButton}, [&] {
      const CEditorOleDropSource* source = GetActiveEditorDropSource();
      accepted = source && source->GetShownCursor() != 0 &&
                 source->GetShownCursor() != DRAG_CURSOR_NO_DROP;
    });
    EXPECT_EQ(drag.runs, 1);
    EXPECT_TRUE(accepted) << "the button refused the function";
    ASSERT_TRUE(PumpUntil(
        [&] { return button->GetActionList() && button->GetActionList()->GetActionCount() > 0; },
        5s))
        << "the button got no action";
    CActionListProperty* actions = button->GetActionList();
    ASSERT_EQ(actions->GetActionCount(), 1);
    auto* ir = dynamic_cast<CIrAction*>(actions->GetAction(0));
    ASSERT_NE(ir, nullptr);
    EXPECT_EQ(ir->GetIrType(), IRCODE_DB);
    EXPECT_FALSE(ir->IsProtected());
    EXPECT_EQ(ir->GetIrCode(), expected);
    EXPECT_EQ(ir->GetBrand(), "Alpha");
    EXPECT_EQ(ir->GetModel(), "K1");
    EXPECT_EQ(ir->GetFunction(), "Power");
    EXPECT_EQ(button->GetLabel(), shift ? "Power" : label);
  }
  // The window closes from the menu again.
  ToolsDeviceFunctions();
  EXPECT_TRUE(PumpUntil([] { return !CDeviceFunctionsDlg::GetInstance()->IsVisible(); }, 5s));
}

}  // namespace

int main(int argc, char** argv) {
  editorgui::tagProgram program;
  program.name = "test_ircode_db_dialogs_editor";
  program.home = "/tmp/test_ircode_db_dialogs_editor";
  return editorgui::Main(argc, argv, program);
}
