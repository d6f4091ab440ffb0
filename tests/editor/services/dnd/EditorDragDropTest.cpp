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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WxTestEnv.h"
#include "services/dnd/EditorDragDrop.h"
#include "services/dnd/FunctionsListBox.h"

namespace {

CDataElement* Fake(std::uintptr_t n) { return reinterpret_cast<CDataElement*>(n * 16); }

// A drop target window that records what reaches it, and the drag picture
// shown as the pointer came in.
class CRecordingTarget : public IEditorDropTarget {
 public:
  void DoDragEnter(COleDragObject* data, tagDropPoint p) override {
    Record("enter", data, p);
    const CEditorOleDropSource* source = GetActiveEditorDropSource();
    enterCursors.push_back(source ? source->GetShownCursor() : 0);
  }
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
  // The calls without the moves over the window (their number and places
  // depend on the pointer's path).
  std::vector<std::string> WithoutOvers() const {
    std::vector<std::string> kept;
    for (const std::string& call : calls)
      if (call.rfind("over ", 0) != 0) kept.push_back(call);
    return kept;
  }
  bool AllOvers(int operation) const {
    int overs = 0;
    for (const std::string& call : calls)
      if (call.rfind("over ", 0) == 0) {
        ++overs;
        if (call.rfind("over " + std::to_string(operation) + " ", 0) != 0) return false;
      }
    return overs > 0;
  }

  std::vector<std::string> calls;
  std::vector<int> enterCursors;
  int refusedOperation = -1;
  bool acceptDrop = true;
  int droppedOperation = 0;
  std::vector<CDataElement*> droppedElements;
  void* droppedSource = nullptr;
  COleDragObject* receivedPointer = nullptr;
};

class CCountingSource : public IEditorDragSource {
 public:
  void DoBeginDrag() override { ++begun; }
  int begun = 0;
};

// Points from a to b, the last one b.
std::vector<wxPoint> Line(wxPoint a, wxPoint b, int steps) {
  std::vector<wxPoint> points;
  for (int i = 1; i <= steps; ++i) points.push_back(a + (b - a) * i / steps);
  return points;
}

class DragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log = kptest::OpenTestLog("dragdrop");
    frame = new wxFrame(nullptr, wxID_ANY, "drag", wxPoint(0, 0), wxSize(400, 200));
    source = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 200));
    targetWindow = new wxPanel(frame, wxID_ANY, wxPoint(200, 0), wxSize(200, 200));
    targetWindow->SetDropTarget(new CEditorOleDropTarget(&target));  // the window owns it
    // The source window starts a drag as the editor's windows do: once the
    // pressed pointer has left the drag rectangle.
    source->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
      pressedAt = event.GetPosition();
      event.Skip();
    });
    source->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
      if (!event.LeftIsDown() || !startDrag ||
          !IsPastDragThreshold(source, event.GetPosition() - pressedAt))
        return;
      const std::function<void()> start = std::move(startDrag);
      startDrag = nullptr;
      start();
    });
    frame->Show();
    kptest::Pump(100);
  }
  void TearDown() override {
    wxUIActionSimulator().MouseUp();
    frame->Destroy();
    kptest::Pump();
    logbrook::CLogbrook::Instance().Close();
  }

  // A drag with the pointer, as the user makes it: pressed in the middle of
  // the source window, moved out of its drag rectangle (the window starts
  // the drag of `payload`), then along `path` (points of the screen) and let
  // go at its end. With `control`, the Control key is held throughout.
  // Returns the drag's result.
  wxDragResult Drag(COleDragObject& payload, IEditorDragSource* dragSource,
                    const std::vector<wxPoint>& path, bool control = false) {
    wxDragResult result = wxDragError;
    bool ended = false;
    startDrag = [&] {
      // While the drag loop runs, a timer (whose events that loop hands
      // out) moves the pointer along the path and lets go; a late step
      // gives up with Escape so that a lost drop cannot hang the test.
      wxTimer pointer;
      size_t step = 0;
      pointer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxUIActionSimulator sim;
        ++step;
        if (step <= path.size())
          sim.MouseMove(path[step - 1]);
        else if (step == path.size() + 2)
          sim.MouseUp();
        else if (step > path.size() + 60)
          sim.Char(WXK_ESCAPE);
      });
      pointer.Start(40);
      result = EditorDoDragDrop(source, payload, dragSource);
      pointer.Stop();
      ended = true;
    };
    const wxPoint start = SourcePoint();
    wxUIActionSimulator sim;
    if (control) sim.KeyDown(WXK_CONTROL);
    sim.MouseMove(start);
    kptest::Pump(50);
    sim.MouseDown();
    kptest::Pump(50);
    for (int k = 1; k <= 6 && startDrag; ++k) {
      sim.MouseMove(start + wxPoint(3 * k, 2 * k));
      kptest::Pump(40);
    }
    for (int i = 0; i < 200 && !ended; ++i) kptest::Pump(20);
    if (control) sim.KeyUp(WXK_CONTROL);
    kptest::Pump(100);
    EXPECT_TRUE(ended) << "the drag did not start or did not end";
    startDrag = nullptr;
    return result;
  }
  wxPoint SourcePoint() const { return source->ClientToScreen(wxPoint(100, 100)); }
  wxPoint TargetPoint(int x, int y) const { return targetWindow->ClientToScreen(wxPoint(x, y)); }
  // From the source to the target window's (x, y).
  std::vector<wxPoint> OntoTarget(int x, int y) const {
    return Line(SourcePoint() + wxPoint(18, 12), TargetPoint(x, y), 8);
  }

  std::filesystem::path log;
  wxFrame* frame = nullptr;
  wxPanel* source = nullptr;
  wxPanel* targetWindow = nullptr;
  CRecordingTarget target;
  wxPoint pressedAt;
  std::function<void()> startDrag;
};

TEST_F(DragDropTest, FormatIsThePrivateOne) {
  EXPECT_EQ(GetEditorDragFormat().GetId(), "KelvPlus");
}

TEST_F(DragDropTest, DragDeliversACopyOfThePayloadToTheOtherWindow) {
  COleDragObject payload;
  payload.m_operation = DRAG_MOVE_DEVICE;
  payload.m_elements = {Fake(1), Fake(2)};
  CCountingSource counting;
  const wxDragResult result = Drag(payload, &counting, OntoTarget(30, 40));

  // The window took the drop, and the toolkit was told so on the way: a
  // place that answers no effect gets no drop.
  EXPECT_EQ(result, wxDragMove);
  EXPECT_EQ(counting.begun, 1);
  EXPECT_EQ(target.enterCursors, std::vector<int>{DRAG_CURSOR_MOVE});
  EXPECT_EQ(GetActiveEditorDropSource(), nullptr);
  const std::vector<std::string> calls = target.WithoutOvers();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].rfind("enter 13 ", 0), 0u) << calls[0];
  EXPECT_EQ(calls[1], "drop 13 30,40");
  EXPECT_TRUE(target.AllOvers(13));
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
  // The place refuses the drag (CanDrop) and its drop: the no-drop picture,
  // and no effect for the source. (The toolkit lets the drop through all
  // the same: the window's DoDrop has the last word.)
  target.refusedOperation = DRAG_COPY_BUTTON;
  target.acceptDrop = false;
  {
    COleDragObject payload;
    payload.m_operation = DRAG_COPY_BUTTON;
    EXPECT_EQ(Drag(payload, nullptr, OntoTarget(30, 40)), wxDragNone);
    EXPECT_EQ(target.enterCursors, std::vector<int>{DRAG_CURSOR_NO_DROP});
    ASSERT_FALSE(target.calls.empty());
    EXPECT_EQ(target.calls.back(), "drop 2 30,40");
  }
  // The place takes the drag but its drop fails: no effect either.
  target.calls.clear();
  target.enterCursors.clear();
  target.refusedOperation = -1;
  COleDragObject payload;
  payload.m_operation = DRAG_COPY_BUTTON;
  EXPECT_EQ(Drag(payload, nullptr, OntoTarget(30, 40)), wxDragNone);
  EXPECT_EQ(target.enterCursors, std::vector<int>{DRAG_CURSOR_COPY});
  ASSERT_FALSE(target.calls.empty());
  EXPECT_EQ(target.calls.back(), "drop 2 30,40");
  EXPECT_EQ(CDragPayloadRegistry::Instance().GetActive(), nullptr);
}

// Another program's drag of the private format over the window: its bytes
// name nothing in this process. The program is started, its window pressed
// and its drag carried onto the target with the pointer.
TEST_F(DragDropTest, DropFromAnotherProcessIsRefusedAndLogged) {
  const wxPoint foreignAt(450, 40);
  auto dragFromForeign = [&](const char* kind) {
    const std::string command = std::string(FOREIGN_DRAG_PROGRAM) + " " + kind + " " +
                                std::to_string(foreignAt.x) + " " + std::to_string(foreignAt.y);
    std::FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, child), nullptr);
    EXPECT_STREQ(line, "ready\n");
    kptest::Pump(300);  // its window comes on the screen
    wxUIActionSimulator sim;
    const wxPoint start = foreignAt + wxPoint(60, 60);
    sim.MouseMove(start);
    kptest::Pump(50);
    sim.MouseDown();
    kptest::Pump(50);
    for (int k = 1; k <= 6; ++k) {
      sim.MouseMove(start + wxPoint(-3 * k, 2 * k));
      kptest::Pump(40);
    }
    for (const wxPoint& at : Line(start + wxPoint(-18, 12), TargetPoint(60, 60), 8)) {
      sim.MouseMove(at);
      kptest::Pump(40);
    }
    kptest::Pump(100);
    sim.MouseUp();
    kptest::Pump(500);
    EXPECT_NE(std::fgets(line, sizeof line, child), nullptr);
    EXPECT_STREQ(line, "done\n") << kind;
    EXPECT_EQ(pclose(child), 0);
  };

  // Without a drag of ours, hovering is refused: the drop never comes.
  dragFromForeign("token");
  // Even while a drag of ours runs, the foreign token names nothing here:
  // the place takes the drag, and the drop's bytes are refused.
  COleDragObject ours;
  ours.m_operation = 1;
  const auto token = CDragPayloadRegistry::Instance().Begin(&ours);
  dragFromForeign("token");
  // Other data under our format, or none at all, are refused too.
  dragFromForeign("junk");
  dragFromForeign("empty");
  EXPECT_EQ(CDragPayloadRegistry::Instance().End(token), 0);

  // The window heard of the drags while ours ran, but received no drop.
  EXPECT_EQ(target.droppedOperation, 0);
  for (const std::string& call : target.calls)
    EXPECT_EQ(call.rfind("drop", 0), std::string::npos) << call;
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

// A window whose drop target has no interface of its own takes every drag
// of this process; with Control held the drag ends as a copy.
TEST_F(DragDropTest, WindowWithoutInterfaceAcceptsTheDragAsACopy) {
  targetWindow->SetDropTarget(new CEditorOleDropTarget());
  COleDragObject payload;
  payload.m_operation = 5;
  EXPECT_EQ(Drag(payload, nullptr, OntoTarget(30, 40), true), wxDragCopy);
  EXPECT_EQ(CDragPayloadRegistry::Instance().GetActive(), nullptr);
}

TEST_F(DragDropTest, LeaveReachesTheWindowOnlyWhenNoDropFollows) {
  // In, out again over the source, back in and let go there: the window
  // hears of the first leave, and the toolkit's leave right before the
  // drop is not passed on.
  COleDragObject payload;
  payload.m_operation = 3;
  std::vector<wxPoint> path = OntoTarget(30, 40);
  for (const wxPoint& at : Line(TargetPoint(30, 40), SourcePoint(), 6)) path.push_back(at);
  for (const wxPoint& at : Line(SourcePoint(), TargetPoint(50, 60), 6)) path.push_back(at);
  EXPECT_EQ(Drag(payload, nullptr, path), wxDragMove);
  kptest::Pump(100);
  const std::vector<std::string> calls = target.WithoutOvers();
  ASSERT_EQ(calls.size(), 4u) << ::testing::PrintToString(target.calls);
  EXPECT_EQ(calls[0].rfind("enter 3 ", 0), 0u) << calls[0];
  EXPECT_EQ(calls[1], "leave");
  EXPECT_EQ(calls[2].rfind("enter 3 ", 0), 0u) << calls[2];
  EXPECT_EQ(calls[3], "drop 3 50,60");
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
