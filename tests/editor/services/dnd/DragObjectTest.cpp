// Drag payload, operation codes and cursors, the feedback cursor choice and
// the registry of running drags (headless).
#include <gtest/gtest.h>

#include <cstring>

#include "services/dnd/DragObject.h"

namespace {

// Gives distinct made-up addresses, such as 0x10 for Fake(1) and 0x20 for Fake(2). Nothing lives
// there, so these tests may store and compare the pointers but must never dereference them.
// Fake(0) would be null.
CDataElement* Fake(std::uintptr_t n) { return reinterpret_cast<CDataElement*>(n * 16); }

TEST(DragCursorTest, EveryOperationCodeHasItsCursor) {
  struct Row {
    int code;
    int cursor;
  };
  // From 1 to 18 odd codes give 305 and even ones 307; 19 to 25 follow no such pattern. 0 and 26
  // sit just outside the range, and they and the negative code fall back to 299.
  const Row rows[] = {
      {1, 305},  {2, 307},  {3, 305},  {4, 307},  {5, 305},  {6, 307},  {7, 305},
      {8, 307},  {9, 305},  {10, 307}, {11, 305}, {12, 307}, {13, 305}, {14, 307},
      {15, 305}, {16, 307}, {17, 305}, {18, 307}, {19, 297}, {20, 298}, {21, 298},
      {22, 296}, {23, 306}, {24, 297}, {25, 298}, {0, 299},  {26, 299}, {-3, 299},
  };
  for (const Row& row : rows) EXPECT_EQ(GetDragCursorType(row.code), row.cursor) << row.code;
}

// The table above uses bare numbers, so this test is what ties the named constants to them:
// renumbering an enumerator shows up here.
TEST(DragCursorTest, ModelCodesMatchTheTable) {
  EXPECT_EQ(GetDragCursorType(DRAG_LINKED_ACTION), DRAG_CURSOR_LINK);
  EXPECT_EQ(GetDragCursorType(DRAG_DATABASE_FUNCTION), DRAG_CURSOR_ACTIONS);
  EXPECT_EQ(GetDragCursorType(DRAG_GALLERY_BUTTON_APPEARANCE), DRAG_CURSOR_APPEARANCE);
  EXPECT_EQ(GetDragCursorType(DRAG_MOVE_DEVICE), DRAG_CURSOR_MOVE);
  EXPECT_EQ(GetDragCursorType(DRAG_COPY_PAGES), DRAG_CURSOR_COPY);
}

// Feedback sequences: (effect none?, cursor shown or 0 for unchanged).
TEST(DragFeedbackTest, CursorChangesOnlyWhenAcceptanceSwitches) {
  struct Step {
    bool none;
    int shown;
  };
  struct Case {
    const char* name;
    int operation;
    std::vector<Step> steps;
  };
  // The first step reports a cursor whether or not the drop is accepted. In the last case both
  // states draw 299, yet the switch to refused reports 299 again: what counts is the change of
  // acceptance, not of cursor number.
  const Case cases[] = {
      {"refused first, then accepted", 2, {{true, 299}, {true, 0}, {false, 307}, {false, 0}}},
      {"accepted first", 19, {{false, 297}, {false, 0}, {true, 299}, {false, 297}}},
      {"unknown code shows no-drop even when accepted",
       40,
       {{false, 299}, {false, 0}, {true, 299}}},
  };
  for (const Case& c : cases) {
    // Both flags carry the state from one call to the next, which is why equal arguments can yield
    // 299 and then 0. They must start false for each drag and outlive its steps.
    bool started = false, noDrop = false;
    for (std::size_t i = 0; i < c.steps.size(); ++i)
      EXPECT_EQ(NextDragFeedbackCursor(c.operation, c.steps[i].none, started, noDrop),
                c.steps[i].shown)
          << c.name << " step " << i;
  }
}

TEST(DragObjectTest, ResetSetAndAssign) {
  COleDragObject a;
  EXPECT_EQ(a.m_zoomIndex, 2);
  a.m_operation = 9;
  a.m_elements = {Fake(1), Fake(2)};
  int window = 0, page = 0, widget = 0;
  // Set leaves the operation and the elements alone: 9 and both elements are still there for
  // Assign below.
  a.Set(&window, &page, &widget, 7, 8, 4);
  EXPECT_EQ(a.m_sourceWindow, &window);
  EXPECT_EQ(a.m_hotSpotY, 8);

  COleDragObject b;
  b.m_elements = {Fake(3)};
  // Assign overwrites the plain fields but appends the elements, so b's own Fake(3) stays in front
  // of the two from a.
  b.Assign(a);
  EXPECT_EQ(b.m_operation, 9);
  EXPECT_EQ(b.m_widget, &widget);
  EXPECT_EQ(b.m_zoomIndex, 4);
  EXPECT_EQ(b.m_elements, (std::vector<CDataElement*>{Fake(3), Fake(1), Fake(2)}));

  // Assigning an object to itself leaves its elements as they were.
  a.Assign(a);
  // Plain appending would have made this 4.
  EXPECT_EQ(a.m_elements.size(), 2u);

  a.Reset();
  EXPECT_EQ(a.m_operation, 0);
  EXPECT_EQ(a.m_sourceWindow, nullptr);
  EXPECT_EQ(a.m_element, nullptr);
  EXPECT_TRUE(a.m_elements.empty());
  EXPECT_EQ(a.m_hotSpotX, 0);
  // The zoom index goes back to its initial 2, not to zero like the other numbers.
  EXPECT_EQ(a.m_zoomIndex, 2);
}

TEST(DragObjectTest, CloneKeepsTheTypeAndIsIndependent) {
  CDeviceFunctionOleDragObject f;
  EXPECT_EQ(f.m_operation, 24);
  EXPECT_TRUE(f.m_protectedCode);
  f.m_function = "Power";
  f.m_duration = 250;
  f.m_elements = {Fake(5)};
  std::unique_ptr<COleDragObject> copy = f.Clone();
  // A clone made as the base class would lose the function's fields; the cast yields null in that
  // case.
  auto* typed = dynamic_cast<CDeviceFunctionOleDragObject*>(copy.get());
  ASSERT_NE(typed, nullptr);
  // The original is changed only after cloning, so the values checked below can come only from the
  // copy.
  f.Reset();
  f.m_function.clear();
  EXPECT_EQ(typed->m_operation, 24);
  EXPECT_EQ(typed->m_function, "Power");
  EXPECT_EQ(typed->m_duration, 250);
  EXPECT_EQ(typed->m_elements.size(), 1u);

  CGalButtonOleDragObject g;
  g.m_button = reinterpret_cast<CButtonElement*>(Fake(9));
  CGalButtonOleDragObject h;
  h.Assign(g);
  EXPECT_EQ(h.m_button, g.m_button);
  EXPECT_NE(dynamic_cast<CGalButtonOleDragObject*>(g.Clone().get()), nullptr);

  const auto fromModel = COleDragObject::FromPayload(CDragPayload{DRAG_COPY_DEVICE, {Fake(4)}});
  EXPECT_EQ(fromModel->m_operation, 14);
  EXPECT_EQ(fromModel->AsPayload().elements, std::vector<CDataElement*>{Fake(4)});
}

TEST(DragRegistryTest, TokenNamesThePayloadOnlyWhileTheDragRuns) {
  CDragPayloadRegistry& registry = CDragPayloadRegistry::Instance();
  COleDragObject payload;
  payload.m_operation = 1;
  // The registry holds the payload's address, not a copy, so the payload must stay alive until
  // End.
  const auto token = registry.Begin(&payload);
  ASSERT_EQ(token.size(), CDragPayloadRegistry::TOKEN_SIZE);
  // The token opens with the 16-byte process id; the serial follows from byte 16.
  EXPECT_EQ(std::memcmp(token.data(), registry.GetProcessId(), 16), 0);
  EXPECT_EQ(registry.Lookup(token.data(), token.size()), &payload);
  EXPECT_EQ(registry.GetActive(), &payload);

  // Another process's id, a cut token and an unknown serial name nothing.
  auto foreign = token;
  // Byte 3 lies within the process id, while byte 16, flipped below, belongs to the serial. XOR
  // with a nonzero value is sure to change the byte.
  foreign[3] ^= 0x5A;
  EXPECT_EQ(registry.Lookup(foreign.data(), foreign.size()), nullptr);
  EXPECT_EQ(registry.Lookup(token.data(), token.size() - 1), nullptr);
  EXPECT_EQ(registry.Lookup(nullptr, token.size()), nullptr);
  auto other = token;
  other[16] ^= 0x01;
  EXPECT_EQ(registry.Lookup(other.data(), other.size()), nullptr);

  registry.SetDropResult(foreign.data(), foreign.size(), 3);  // ignored
  // End hands back the recorded drop result; 0 shows that the foreign token's 3 was not stored.
  EXPECT_EQ(registry.End(token), 0);
  EXPECT_EQ(registry.Lookup(token.data(), token.size()), nullptr);
  EXPECT_EQ(registry.GetActive(), nullptr);

  // A new drag gets a new serial; the outcome of its drop goes to the source.
  const auto second = registry.Begin(&payload);
  EXPECT_NE(second, token);
  registry.SetDropResult(second.data(), second.size(), 2);
  EXPECT_EQ(registry.End(second), 2);
  // The first End used up the result, so ending the same token again gives 0.
  EXPECT_EQ(registry.End(second), 0);
}

}  // namespace
