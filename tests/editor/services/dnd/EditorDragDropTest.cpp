// Drag and drop between two windows through the editor's framework, under
// a real wxApp: the payload travels as a token in a wx data object with the
// private format, the target works on its own copy, and tokens that this
// process did not make are refused and logged.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "WxTestEnv.h"
#include "services/dnd/EditorDragDrop.h"
#include "services/dnd/FunctionsListBox.h"

namespace {

CDataElement* Fake(std::uintptr_t n) { return reinterpret_cast<CDataElement*>(n * 16); }

// A drop target window that records what reaches it.
class CRecordingTarget : public IEditorDropTarget {
 public:
  void DoDragEnter(COleDragObject* data, tagDropPoint p) override { Record("enter", data, p); }
  void DoDragOver(COleDragObject* data, tagDropPoint p) override { Record("over", data, p); }
  bool DoDrop(COleDragObject* data, tagDropPoint p) override {
    Record("drop", data, p);
    droppedOperation = data->m_operation;
    droppedElements = data->m_elements;
    droppedSource = data->m_sourceWindow;
    receivedPointer = data;
    return acceptDrop;
  }
  void DoDragLeave() override { calls.push_back("leave"); }
  bool CanDrop(COleDragObject* data, tagDropPoint) override {
    return data->m_operation != refusedOperation;
  }
  void Record(const char* what, COleDragObject* data, tagDropPoint p) {
    calls.push_back(std::string(what) + " " + std::to_string(data->m_operation) + " " +
                    std::to_string(p.x) + "," + std::to_string(p.y));
  }

  std::vector<std::string> calls;
  int refusedOperation = -1;
  bool acceptDrop = true;
  int droppedOperation = 0;
  std::vector<CDataElement*> droppedElements;
  void* droppedSource = nullptr;
  COleDragObject* receivedPointer = nullptr;
};

// The drop target whose data the test hands in, as the toolkit's transfer
// would after a drop.
class CTestDropTarget : public CEditorOleDropTarget {
 public:
  using CEditorOleDropTarget::CEditorOleDropTarget;
  void Put(const void* bytes, std::size_t size) {
    auto* data = static_cast<wxCustomDataObject*>(GetDataObject());
    data->SetData(size, bytes);
    m_hasData = true;
  }

 protected:
  bool FetchData() override { return m_hasData; }

 private:
  bool m_hasData = false;
};

class CCountingSource : public IEditorDragSource {
 public:
  void DoBeginDrag() override { ++begun; }
  int begun = 0;
};

std::vector<unsigned char> BytesOf(wxDataObject& data) {
  std::vector<unsigned char> bytes(data.GetDataSize(GetEditorDragFormat()));
  data.GetDataHere(GetEditorDragFormat(), bytes.data());
  return bytes;
}

class DragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log = kptest::OpenTestLog("dragdrop");
    frame = new wxFrame(nullptr, wxID_ANY, "drag", wxPoint(0, 0), wxSize(400, 200));
    source = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 200));
    targetWindow = new wxPanel(frame, wxID_ANY, wxPoint(200, 0), wxSize(200, 200));
    dropTarget = new CTestDropTarget(&target);
    targetWindow->SetDropTarget(dropTarget);  // the window owns it
    frame->Show();
    kptest::Pump();
  }
  void TearDown() override {
    SetEditorDragLoop(nullptr);
    frame->Destroy();
    kptest::Pump();
    logbrook::CLogbrook::Instance().Close();
  }

  // The drag loop of a pointer moved from the source onto the target and
  // released there: enter, over, drop, then the data transfer.
  void DriveDragOntoTarget() {
    SetEditorDragLoop([this](wxDropSource& src, int flags) {
      EXPECT_TRUE(flags & wxDrag_AllowMove);
      EXPECT_TRUE(src.GetDataObject()->IsSupported(GetEditorDragFormat()));
      const auto bytes = BytesOf(*src.GetDataObject());
      enterResult = dropTarget->OnEnter(10, 12, wxDragMove);
      cursorAfterEnter = GetActiveEditorDropSource()->GetShownCursor();
      overResult = dropTarget->OnDragOver(30, 40, wxDragMove);
      if (!dropTarget->OnDrop(30, 40)) return wxDragNone;
      dropTarget->Put(bytes.data(), bytes.size());
      return dropTarget->OnData(30, 40, wxDragMove);
    });
  }

  std::filesystem::path log;
  wxFrame* frame = nullptr;
  wxPanel* source = nullptr;
  wxPanel* targetWindow = nullptr;
  CTestDropTarget* dropTarget = nullptr;
  CRecordingTarget target;
  wxDragResult enterResult = wxDragError;
  wxDragResult overResult = wxDragError;
  int cursorAfterEnter = 0;
};

TEST_F(DragDropTest, FormatIsThePrivateOne) {
  EXPECT_EQ(GetEditorDragFormat().GetId(), "KelvPlus");
}

TEST_F(DragDropTest, DragDeliversACopyOfThePayloadToTheOtherWindow) {
  DriveDragOntoTarget();
  COleDragObject payload;
  payload.m_operation = DRAG_MOVE_DEVICE;
  payload.m_elements = {Fake(1), Fake(2)};
  CCountingSource counting;
  const wxDragResult result = EditorDoDragDrop(source, payload, &counting);

  EXPECT_EQ(result, wxDragMove);
  EXPECT_EQ(counting.begun, 1);
  EXPECT_EQ(enterResult, wxDragMove);
  EXPECT_EQ(overResult, wxDragMove);
  EXPECT_EQ(cursorAfterEnter, DRAG_CURSOR_MOVE);
  EXPECT_EQ(GetActiveEditorDropSource(), nullptr);
  EXPECT_EQ(target.calls,
            (std::vector<std::string>{"enter 13 10,12", "over 13 30,40", "drop 13 30,40"}));
  EXPECT_EQ(target.droppedOperation, 13);
  EXPECT_EQ(target.droppedElements, (std::vector<CDataElement*>{Fake(1), Fake(2)}));
  EXPECT_EQ(target.droppedSource, source);
  // The target had its own copy; the source's Reset after the drag is its own.
  EXPECT_NE(target.receivedPointer, &payload);
  EXPECT_EQ(payload.m_operation, 0);
  EXPECT_TRUE(payload.m_elements.empty());
  EXPECT_EQ(CDragPayloadRegistry::Instance().GetActive(), nullptr);
}

TEST_F(DragDropTest, RefusedDropsAreNotReportedAsSuccess) {
  // CanDrop refuses: enter and over answer no effect.
  target.refusedOperation = DRAG_COPY_BUTTON;
  target.acceptDrop = false;
  DriveDragOntoTarget();
  COleDragObject payload;
  payload.m_operation = DRAG_COPY_BUTTON;
  EXPECT_EQ(EditorDoDragDrop(source, payload, nullptr), wxDragNone);
  EXPECT_EQ(enterResult, wxDragNone);
  EXPECT_EQ(overResult, wxDragNone);
  EXPECT_EQ(cursorAfterEnter, DRAG_CURSOR_NO_DROP);
  EXPECT_EQ(target.calls.back(), "drop 2 30,40");
}

TEST_F(DragDropTest, DropFromAnotherProcessIsRefusedAndLogged) {
  // A real second process makes its token, as another editor would.
  std::FILE* child = popen(FOREIGN_TOKEN_PROGRAM, "r");
  ASSERT_NE(child, nullptr);
  char hex[128] = {};
  ASSERT_NE(std::fgets(hex, sizeof hex, child), nullptr);
  EXPECT_EQ(pclose(child), 0);
  std::vector<unsigned char> foreign;
  for (std::size_t i = 0; i + 1 < std::strlen(hex) && hex[i] != '\n'; i += 2)
    foreign.push_back(static_cast<unsigned char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  ASSERT_EQ(foreign.size(), CDragPayloadRegistry::TOKEN_SIZE);

  // Even while a drag of ours runs, the foreign token names nothing here.
  COleDragObject ours;
  ours.m_operation = 1;
  const auto token = CDragPayloadRegistry::Instance().Begin(&ours);
  dropTarget->Put(foreign.data(), foreign.size());
  EXPECT_EQ(dropTarget->OnData(5, 5, wxDragCopy), wxDragNone);
  EXPECT_EQ(CDragPayloadRegistry::Instance().End(token), 0);

  // Without a drag of ours, hovering and dropping are refused as well.
  EXPECT_EQ(dropTarget->OnEnter(5, 5, wxDragCopy), wxDragNone);
  EXPECT_EQ(dropTarget->OnDragOver(5, 5, wxDragCopy), wxDragNone);
  EXPECT_FALSE(dropTarget->OnDrop(5, 5));
  // Other data under our format (or none at all) is refused too.
  const char junk[] = "not a token";
  dropTarget->Put(junk, sizeof junk);
  EXPECT_EQ(dropTarget->OnData(5, 5, wxDragCopy), wxDragNone);

  EXPECT_TRUE(target.calls.empty());
  logbrook::CLogbrook::Instance().Close();
  const std::string text = kptest::ReadFile(log);
  for (const char* method : {"CEditorOleDropTarget::OnDragEnter",
                             "CEditorOleDropTarget::OnDragOver", "CEditorOleDropTarget::OnDrop"})
    EXPECT_NE(text.find(method), std::string::npos) << method;
  EXPECT_NE(text.find("Bad clipboard data"), std::string::npos);
  EXPECT_NE(text.find("ERROR"), std::string::npos);
}

TEST_F(DragDropTest, DropSourceFeedbackAndPictures) {
  CEditorOleDropSource dropSource(source);
  dropSource.SetOperation(20);
  EXPECT_EQ(dropSource.GetOperation(), 20);
  EXPECT_EQ(dropSource.GetCursorType(), 298);
  EXPECT_TRUE(dropSource.GiveFeedback(wxDragNone));
  EXPECT_TRUE(dropSource.GiveFeedback(wxDragCopy));
  for (int id : {296, 297, 298, 299, 305, 306, 307}) {
    const wxBitmap picture = GetDragCursorBitmap(id);
    EXPECT_TRUE(picture.IsOk()) << id;
    EXPECT_EQ(picture.GetWidth(), 32);
    EXPECT_TRUE(GetDragCursor(id).IsOk()) << id;
  }
  // Each cursor has a picture of its own.
  const wxImage move = GetDragCursorBitmap(305).ConvertToImage();
  const wxImage copy = GetDragCursorBitmap(307).ConvertToImage();
  EXPECT_NE(std::memcmp(move.GetData(), copy.GetData(), 32 * 32 * 3), 0);
  // An unknown id draws the no-drop picture.
  const wxImage refused = GetDragCursorBitmap(299).ConvertToImage();
  const wxImage unknown = GetDragCursorBitmap(1234).ConvertToImage();
  EXPECT_EQ(std::memcmp(refused.GetData(), unknown.GetData(), 32 * 32 * 3), 0);
}

TEST_F(DragDropTest, WindowWithoutInterfaceAcceptsAndLeaveIsForwarded) {
  CTestDropTarget bare;
  COleDragObject payload;
  payload.m_operation = 5;
  const auto token = CDragPayloadRegistry::Instance().Begin(&payload);
  EXPECT_EQ(bare.OnEnter(1, 1, wxDragCopy), wxDragMove);
  bare.Put(token.data(), token.size());
  EXPECT_NE(bare.OnData(1, 1, wxDragCopy), wxDragNone);
  EXPECT_EQ(CDragPayloadRegistry::Instance().End(token), wxDragCopy);
}

TEST_F(DragDropTest, LeaveReachesTheWindowOnlyWhenNoDropFollows) {
  COleDragObject payload;
  payload.m_operation = 3;
  const auto token = CDragPayloadRegistry::Instance().Begin(&payload);
  // The toolkit's leave right before a drop is not passed on.
  dropTarget->OnEnter(1, 1, wxDragMove);
  dropTarget->OnLeave();
  ASSERT_TRUE(dropTarget->OnDrop(2, 2));
  dropTarget->Put(token.data(), token.size());
  dropTarget->OnData(2, 2, wxDragMove);
  kptest::Pump();
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter 3 1,1", "drop 3 2,2"}));
  // A leave without a drop arrives once the events have run.
  target.calls.clear();
  dropTarget->OnEnter(1, 1, wxDragMove);
  dropTarget->OnLeave();
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter 3 1,1"}));
  kptest::Pump();
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter 3 1,1", "leave"}));
  // Coming back before it was delivered delivers it first.
  target.calls.clear();
  dropTarget->OnLeave();
  dropTarget->OnEnter(4, 4, wxDragMove);
  kptest::Pump();
  EXPECT_EQ(target.calls, (std::vector<std::string>{"leave", "enter 3 4,4"}));
  CDragPayloadRegistry::Instance().End(token);
}

// A target tree that drops onto the item under the pointer.
class CTreeTarget : public IEditorDropTarget {
 public:
  explicit CTreeTarget(wxTreeCtrl* tree) : m_tree(tree) {}
  void DoDragEnter(COleDragObject*, tagDropPoint) override {
    ++entered;
    Shown();
  }
  void DoDragOver(COleDragObject*, tagDropPoint) override {
    ++overs;
    Shown();
  }
  void Shown() {
    const int cursor = GetActiveEditorDropSource()->GetShownCursor();
    if (cursors.empty() || cursors.back() != cursor) cursors.push_back(cursor);
  }
  bool DoDrop(COleDragObject* data, tagDropPoint p) override {
    int flags = 0;
    const wxTreeItemId item = m_tree->HitTest(wxPoint(p.x, p.y), flags);
    droppedOn = item.IsOk() ? m_tree->GetItemText(item) : "";
    operation = data->m_operation;
    elements = data->m_elements;
    return item.IsOk();
  }
  void DoDragLeave() override { ++leaves; }
  // The first places refuse the drop; the later ones take it.
  bool CanDrop(COleDragObject* data, tagDropPoint) override {
    return data->m_operation == 13 && ++asked > 2;
  }

  wxTreeCtrl* m_tree;
  int asked = 0;
  std::vector<int> cursors;
  int entered = 0, overs = 0, leaves = 0, operation = 0;
  wxString droppedOn;
  std::vector<CDataElement*> elements;
};

// A real drag with the pointer (X test events): from an item of one tree
// onto an item of another, through the toolkit's own drag loop.
TEST_F(DragDropTest, PointerDragFromOneTreeItemToAnother) {
  auto* from = new wxTreeCtrl(source, wxID_ANY, wxPoint(0, 0), wxSize(200, 200),
                              wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
  auto* to = new wxTreeCtrl(targetWindow, wxID_ANY, wxPoint(0, 0), wxSize(200, 200),
                            wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
  const wxTreeItemId fromRoot = from->AddRoot("");
  const wxTreeItemId tv = from->AppendItem(fromRoot, "TV");
  const wxTreeItemId toRoot = to->AddRoot("");
  to->AppendItem(toRoot, "Amplifier");
  const wxTreeItemId dvd = to->AppendItem(toRoot, "DVD");
  CTreeTarget treeTarget(to);
  to->SetDropTarget(new CEditorOleDropTarget(&treeTarget));
  frame->Layout();
  kptest::Pump(100);

  wxRect itemRect, dvdRect;
  ASSERT_TRUE(from->GetBoundingRect(tv, itemRect, true));
  ASSERT_TRUE(to->GetBoundingRect(dvd, dvdRect, true));
  const wxPoint start =
      from->ClientToScreen(itemRect.GetPosition() + wxPoint(5, itemRect.height / 2));
  const wxPoint end = to->ClientToScreen(dvdRect.GetPosition() + wxPoint(5, dvdRect.height / 2));

  wxDragResult result = wxDragError;
  COleDragObject payload;
  bool started = false;
  from->Bind(wxEVT_TREE_BEGIN_DRAG, [&](wxTreeEvent& event) {
    EXPECT_EQ(event.GetItem(), tv);
    started = true;
    payload.m_operation = DRAG_MOVE_DEVICE;
    payload.m_elements = {Fake(7)};
    // While the drag loop runs, the pointer moves onto the other tree and
    // lets go there (the loop hands out timer events); a late step gives
    // up with Escape so that a lost drop cannot hang the test.
    wxTimer pointer;
    int step = 0;
    pointer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      wxUIActionSimulator sim;
      ++step;
      if (step <= 8)
        sim.MouseMove(start + (end - start) * step / 8);
      else if (step == 10)
        sim.MouseUp();
      else if (step > 60)
        sim.Char(WXK_ESCAPE);
    });
    pointer.Start(40);
    result = EditorDoDragDrop(from, payload, nullptr);
    pointer.Stop();
  });

  wxUIActionSimulator sim;
  sim.MouseMove(start);
  kptest::Pump(50);
  sim.MouseDown();
  kptest::Pump(50);
  for (int k = 1; k <= 6 && !started; ++k) {
    sim.MouseMove(start + wxPoint(3 * k, 2 * k));
    kptest::Pump(40);
  }
  for (int i = 0; i < 100 && treeTarget.droppedOn.empty(); ++i) kptest::Pump(20);
  kptest::Pump(100);

  ASSERT_TRUE(started);
  EXPECT_EQ(treeTarget.droppedOn, "DVD");
  EXPECT_EQ(treeTarget.operation, DRAG_MOVE_DEVICE);
  EXPECT_EQ(treeTarget.elements, std::vector<CDataElement*>{Fake(7)});
  EXPECT_EQ(treeTarget.entered, 1);
  EXPECT_GE(treeTarget.overs, 1);
  EXPECT_EQ(treeTarget.leaves, 0);  // a drop ends the drag without a leave
  // Refused first: the no-drop picture, then once the move picture.
  EXPECT_EQ(treeTarget.cursors, (std::vector<int>{DRAG_CURSOR_NO_DROP, DRAG_CURSOR_MOVE}));
  EXPECT_EQ(result, wxDragMove);
  EXPECT_EQ(payload.m_operation, 0);  // reset by the source after the drag
  EXPECT_EQ(CDragPayloadRegistry::Instance().GetActive(), nullptr);
}

class CDatabaseOwner : public IFunctionsListOwner {
 public:
  std::string GetBrand() override { return "Acme"; }
  std::string GetDevice() override { return "TV"; }
  std::string GetModel() override { return "X1"; }
  void GetIRCode(const std::string& brand, const std::string&, const std::string&,
                 const std::string& function, std::string& code, bool& protectedCode) override {
    code = brand + ":" + function;
    protectedCode = false;
  }
  int GetDuration(const std::string&, const std::string&, const std::string&,
                  const std::string& function) override {
    return function == "Power" ? 400 : 0;
  }
};

class CFunctionDropTarget : public IEditorDropTarget {
 public:
  void DoDragEnter(COleDragObject*, tagDropPoint) override {}
  void DoDragOver(COleDragObject*, tagDropPoint) override {}
  bool DoDrop(COleDragObject* data, tagDropPoint) override {
    auto* function = dynamic_cast<CDeviceFunctionOleDragObject*>(data);
    if (!function) return false;
    received = *function;
    dropped = true;
    return true;
  }
  void DoDragLeave() override {}
  bool CanDrop(COleDragObject* data, tagDropPoint) override { return data->m_operation == 24; }
  CDeviceFunctionOleDragObject received;
  bool dropped = false;
};

TEST_F(DragDropTest, FunctionListDragsADatabaseFunction) {
  auto* list = new CFunctionsListBox(source, wxID_ANY, wxPoint(0, 0), wxSize(150, 200));
  list->Append("Mute");
  list->Append("Power");
  CDatabaseOwner owner;
  list->SetOwnerDialog(&owner);
  auto* target = new wxPanel(targetWindow, wxID_ANY, wxPoint(0, 0), wxSize(200, 200));
  CFunctionDropTarget drop;
  target->SetDropTarget(new CEditorOleDropTarget(&drop));
  frame->Layout();
  kptest::Pump(100);

  // What a drag of an entry carries.
  const CDeviceFunctionOleDragObject made = list->MakeDragObject(1, true);
  EXPECT_EQ(made.m_operation, 24);
  EXPECT_EQ(made.m_function, "Power");
  EXPECT_EQ(made.m_irCode, "Acme:Power");
  EXPECT_EQ(made.m_duration, 400);
  EXPECT_FALSE(made.m_protectedCode);
  EXPECT_TRUE(made.m_shiftDown);
  EXPECT_EQ(made.m_sourceWindow, list);

  // A real pointer drag of the second entry onto the target.
  const wxRect firstRow = wxRect(list->ClientToScreen(wxPoint(0, 0)), list->GetClientSize());
  wxPoint start;
  for (int y = 2; y < firstRow.height; y += 2)
    if (list->HitTest(wxPoint(20, y)) == 1) {
      start = list->ClientToScreen(wxPoint(20, y + 2));
      break;
    }
  ASSERT_NE(start, wxPoint());
  const wxPoint end = target->ClientToScreen(wxPoint(60, 60));
  // The pointer moves past the drag rectangle from here; once the drag loop
  // runs, a timer (whose events that loop hands out) carries the pointer
  // onto the target and lets go; a late step gives up with Escape so that
  // a lost drop cannot hang the test.
  wxTimer pointer;
  int step = 0;
  pointer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!CDragPayloadRegistry::Instance().GetActive()) return;
    wxUIActionSimulator sim;
    ++step;
    if (step <= 7)
      sim.MouseMove(start + (end - start) * step / 7);
    else if (step == 9)
      sim.MouseUp();
    else if (step > 60)
      sim.Char(WXK_ESCAPE);
  });
  pointer.Start(40);
  wxUIActionSimulator sim;
  sim.MouseMove(start);
  kptest::Pump(50);
  sim.MouseDown();
  kptest::Pump(50);
  for (int k = 1; k <= 6 && !drop.dropped; ++k) {
    sim.MouseMove(start + wxPoint(4 * k, 4 * k));
    kptest::Pump(40);
  }
  for (int i = 0; i < 150 && !drop.dropped; ++i) kptest::Pump(20);
  pointer.Stop();
  sim.MouseUp();
  kptest::Pump(50);
  EXPECT_EQ(list->GetSelection(), 1);
  ASSERT_TRUE(drop.dropped);
  EXPECT_EQ(drop.received.m_operation, 24);
  EXPECT_EQ(drop.received.m_function, "Power");
  EXPECT_EQ(drop.received.m_brand, "Acme");
  EXPECT_EQ(drop.received.m_deviceType, "TV");
  EXPECT_EQ(drop.received.m_model, "X1");
  EXPECT_EQ(drop.received.m_irCode, "Acme:Power");
  EXPECT_FALSE(drop.received.m_shiftDown);
  EXPECT_EQ(drop.received.m_sourceWindow, list);
}

}  // namespace
