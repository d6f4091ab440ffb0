// What the small controls admit and how they lay out and sequence, headless.
#include <gtest/gtest.h>

#include <map>

#include "misc/controls/ControlLogic.h"

namespace {

// Typing the characters one by one into a decimal edit.
std::string TypeInto(const std::string& keys) {
  CFloatEditLogic logic;
  std::string text;
  for (char ch : keys) {
    // AcceptChar judges a key by the text last given to OnTextChanged, so the text is reported
    // after each key. In "1.2.3" the second point is refused because "1." and then "1.2" were
    // reported before it. The cast keeps bytes above 0x7F from becoming negative where char is
    // signed.
    if (logic.AcceptChar(static_cast<unsigned char>(ch))) text += ch;
    logic.OnTextChanged(text);
  }
  return text;
}

TEST(FloatEditTest, TypedCharacters) {
  // A refused key is dropped and typing goes on, so "12a.5x" ends as "12.5". The minus sign is
  // refused too: this edit takes no negative numbers.
  const std::map<std::string, std::string> cases = {
      {"1.2.3", "1.23"}, {"12a.5x", "12.5"}, {"..", "."}, {"-3", "3"}, {"0.", "0."}};
  for (const auto& [keys, expected] : cases) EXPECT_EQ(TypeInto(keys), expected) << keys;
  CFloatEditLogic logic;
  logic.OnTextChanged("1.5");
  EXPECT_TRUE(logic.HasPoint());
  EXPECT_TRUE(logic.AcceptChar(8));  // backspace and other control keys pass
  EXPECT_FALSE(logic.AcceptChar('.'));
}

TEST(FloatEditTest, PasteRules) {
  struct Case {
    std::string text;
    // The selection as offsets into the text, its end exclusive: 2 to 3 in "12.5" covers just the
    // point, and equal values are a bare caret.
    std::size_t from, to;
    std::string pasted;
    bool accepted;
  };
  const Case cases[] = {
      {"12.5", 2, 3, "3.4", true},   // the selection holds the only point
      {"12.5", 0, 1, "3.4", false},  // the point stays: a second one is refused
      {"125", 3, 3, "3.4", true},
      {"125", 0, 0, "99", true},
      {"", 0, 0, "1.2.3", false},  // one pasted number holds one point at most
      {"", 0, 0, "12a", false},
      {"", 0, 0, "42\r\n", true},  // control characters are not judged
      {"1.5", 9, 2, "7", true},    // a selection past the end is clamped
  };
  for (const Case& c : cases) {
    CFloatEditLogic logic;
    logic.OnTextChanged(c.text);
    EXPECT_EQ(logic.AcceptPaste(c.text, c.from, c.to, c.pasted), c.accepted)
        << c.text << " <- " << c.pasted;
    // AcceptPaste only judges. The point state still follows the old text, even after an accepted
    // paste, until OnTextChanged reports the new one.
    EXPECT_EQ(logic.HasPoint(), c.text.find('.') != std::string::npos);
  }
}

TEST(TextFilterTest, KeepsOnlyAllowedCharactersInOrder) {
  const std::string allowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \b";
  // The second value tells whether anything was dropped, so it is false when the text comes back
  // unchanged.
  EXPECT_EQ(FilterAllowedCharacters("ab-c", allowed), std::make_pair(std::string("abc"), true));
  EXPECT_EQ(FilterAllowedCharacters("Top 10", allowed),
            std::make_pair(std::string("Top 10"), false));
  // In UTF-8 the two letters take two bytes each; none of those bytes may stay behind in the
  // result.
  EXPECT_EQ(FilterAllowedCharacters("ä!é", allowed), std::make_pair(std::string(""), true));
  EXPECT_TRUE(IsNextFieldKey(13));
  EXPECT_FALSE(IsNextFieldKey('\t'));
  EXPECT_EQ(ScriptPasteAction(false), EScriptPaste::NOTHING);
  EXPECT_EQ(ScriptPasteAction(true), EScriptPaste::UNICODE_TEXT);
}

TEST(PlaceImageTest, ShrinksLargePicturesAndKeepsSmallOnes) {
  const tagCtlRect area{0, 0, 100, 50};
  // Larger than the area: aspect ratio kept, centred.
  const tagCtlRect large = PlaceImage(area, 400, 100, true);
  // The tighter side sets the scale: 100/400 is 0.25 and 50/100 is 0.5, so 400x100 becomes 100x25.
  // The 25 spare rows are halved and rounded down, which puts the top at 12.
  EXPECT_EQ(large.Width(), 100);
  EXPECT_EQ(large.Height(), 25);
  EXPECT_EQ(large.top, 12);
  // Smaller: its own size while keep-size is set, centred.
  EXPECT_EQ(PlaceImage(area, 20, 10, true), (tagCtlRect{40, 20, 60, 30}));
  // Without keep-size it grows to fit.
  const tagCtlRect grown = PlaceImage(area, 20, 10, false);
  EXPECT_EQ(grown.Width(), 100);
  EXPECT_EQ(grown.Height(), 50);
  // An offset area moves the picture along.
  EXPECT_EQ(PlaceImage({10, 10, 110, 60}, 20, 10, true).left, 50);
}

TEST(ExtenderPortsTest, RowLayoutByKind) {
  CExtenderPortModel model;
  // The arguments are the kind, the number of ports, the selected port counted from 1, and whether
  // the row is enabled. Rows follow each other from left to right: this one starts at 10 and takes
  // 20 for each button and 10 for each gap, so the buttons stand at 10 and 40 and the next row
  // starts at 70.
  const tagPortRow ir = model.AddPortRow(PORTKIND_IR, 2, 2, true);
  EXPECT_EQ(ir.label, "IR");
  EXPECT_EQ(ir.labelRect, (tagCtlRect{55, 10, 155, 35}));
  ASSERT_EQ(ir.buttons.size(), 2u);
  EXPECT_EQ(ir.buttons[0].button, (tagCtlRect{10, 45, 30, 65}));
  EXPECT_EQ(ir.buttons[1].button, (tagCtlRect{40, 45, 60, 65}));
  EXPECT_EQ(ir.buttons[1].numberLabel, (tagCtlRect{45, 30, 55, 45}));
  EXPECT_EQ(ir.buttons[0].corner, 20);
  EXPECT_EQ(ir.buttons[0].state, PORTSTATE_NOT_SELECTED);
  EXPECT_EQ(ir.buttons[1].state, PORTSTATE_SELECTED);
  EXPECT_EQ(model.GetNextX(), 70);

  const tagPortRow rs = model.AddPortRow(PORTKIND_RS232, 1, 0, false);
  EXPECT_EQ(rs.label, "RS232");
  // Each kind shifts its label by its own amount from the row's start: 45 for IR (10 to 55), 20
  // here (70 to 90) and 0 for the relay row (120).
  EXPECT_EQ(rs.labelRect, (tagCtlRect{90, 10, 150, 35}));
  EXPECT_EQ(rs.buttons[0].button, (tagCtlRect{70, 45, 110, 65}));
  EXPECT_EQ(rs.buttons[0].numberLabel, (tagCtlRect{85, 30, 100, 45}));
  EXPECT_EQ(rs.buttons[0].state, PORTSTATE_DISABLED);
  EXPECT_EQ(model.GetNextX(), 120);
  EXPECT_EQ(model.GetShownKind(), PORTKIND_IR);  // a disabled row is not shown

  const tagPortRow relay = model.AddPortRow(PORTKIND_RELAY, 1, 1, false);
  EXPECT_EQ(relay.labelRect, (tagCtlRect{120, 10, 180, 35}));
  EXPECT_EQ(relay.buttons[0].numberLabel, (tagCtlRect{125, 30, 132, 45}));
  EXPECT_EQ(relay.buttons[0].corner, 0);
  const tagPortRow sense = model.AddPortRow(PORTKIND_POWERSENSE, 1, 0, false);
  EXPECT_EQ(sense.label, "Power Sense");
  EXPECT_EQ(sense.labelRect, (tagCtlRect{160, 10, 260, 35}));

  model.RemoveAllPorts();
  EXPECT_TRUE(model.GetRows().empty());
  EXPECT_EQ(model.GetNextX(), 10);
}

TEST(ExtenderPortsTest, PickingPorts) {
  CExtenderPortModel model;
  model.AddPortRow(PORTKIND_IR, 3, 1, true);
  model.AddPortRow(PORTKIND_RELAY, 2, 0, false);
  // A press of another kind is ignored.
  EXPECT_FALSE(model.OnPortPressed(PORTKIND_RELAY, 2));
  // The refused press must leave the selection as it was.
  EXPECT_EQ(model.GetSelectedNumber(), 1);
  EXPECT_TRUE(model.OnPortPressed(PORTKIND_IR, 2));
  EXPECT_EQ(model.GetSelectedNumber(), 2);
  // A reference into the model, so the checks below see the states after the press; SelectPort is
  // checked through a fresh GetRows call.
  const auto& ir = model.GetRows()[0].buttons;
  EXPECT_EQ(ir[0].state, PORTSTATE_NOT_SELECTED);
  EXPECT_EQ(ir[1].state, PORTSTATE_SELECTED);
  EXPECT_EQ(ir[2].state, PORTSTATE_NOT_SELECTED);
  for (const auto& button : model.GetRows()[1].buttons) EXPECT_EQ(button.state, PORTSTATE_DISABLED);
  model.SelectPort(PORTKIND_IR, 3);
  EXPECT_EQ(model.GetSelectedNumber(), 3);
  // Port numbers count from 1 and buttons from 0, so port 3 is buttons[2].
  EXPECT_EQ(model.GetRows()[0].buttons[2].state, PORTSTATE_SELECTED);
}

TEST(ExtenderPortsTest, PictureIds) {
  // One group for each kind, indexed inside by state. The last kind shares the pictures of the
  // first.
  const int expected[4][3] = {{402, 403, 401}, {405, 406, 404}, {408, 409, 407}, {402, 403, 401}};
  for (int kind = 0; kind < 4; ++kind)
    for (int state = 0; state < 3; ++state)
      EXPECT_EQ(GetPortPictureId(kind, state), expected[kind][state]) << kind << "," << state;
  // A kind past the last one gives 0 instead of an entry from beyond the table.
  EXPECT_EQ(GetPortPictureId(4, 0), 0);
}

// A timer driven by a clock that the test moves.
class CFakeClock : public ITestIRTimer {
 public:
  // There is one timer: starting it again replaces both its id and its deadline.
  void StartTimer(int id, int ms) override {
    timerId = id;
    deadline = now + ms;
    running = true;
  }
  void StopTimer(int) override { running = false; }
  void Advance(int ms, CTestIRButtonMachine& machine) {
    now += ms;
    // However far the clock moves, OnTimer is called at most once per step. The timer keeps
    // running until StopTimer, so a machine that did not stop it would be called again on the next
    // step.
    if (running && now >= deadline) machine.OnTimer(timerId);
  }
  int now = 0;
  int deadline = 0;
  int timerId = 0;
  bool running = false;
};

TEST(TestIRButtonTest, Sequences) {
  // Each step: 'd' press, 'u' release, a number advances the clock; the
  // owner starts the timed send on 0x8007 with the duration.
  struct Case {
    const char* name;
    int duration;
    std::vector<std::string> steps;
    std::vector<int> posted;
  };
  // The first two cases differ in whether the release comes before the duration ends. At 100 of
  // 500 it does, and 0x800A and 0x800B are posted around 0x8009; at 500 of 300 it does not, and
  // 0x8009 alone follows the start.
  const Case cases[] = {
      {"click shorter than the duration",
       500,
       {"d", "100", "u", "400"},
       {0x8007, 0x800A, 0x8009, 0x800B}},
      {"held longer than the duration", 300, {"d", "300", "200", "u"}, {0x8007, 0x8009}},
      {"no duration", 0, {"d", "1000", "u"}, {0x8007, 0x8009}},
  };
  for (const Case& c : cases) {
    CFakeClock clock;
    std::vector<int> posted;
    // The callback needs the machine that it is itself passed to, so it goes through a pointer set
    // after construction. The constructor must therefore not post the start message, or the null
    // pointer would be used.
    CTestIRButtonMachine* self = nullptr;
    CTestIRButtonMachine machine(clock, [&](int message) {
      posted.push_back(message);
      // This runs inside the machine's own call that posts the message, so the machine must stand
      // being re-entered there.
      if (message == TESTIR_MSG_START) self->StartDurationTimer(c.duration);
    });
    self = &machine;
    for (const std::string& step : c.steps) {
      if (step == "d")
        machine.OnLeftDown();
      else if (step == "u")
        machine.OnLeftUp();
      else
        clock.Advance(std::stoi(step), machine);
    }
    EXPECT_EQ(posted, c.posted) << c.name;
    EXPECT_FALSE(machine.IsPressed()) << c.name;
    EXPECT_FALSE(machine.IsTimedSendRunning()) << c.name;
    // With no duration the timer is never started, and the clock keeps its initial id of 0.
    EXPECT_EQ(clock.timerId, c.duration > 0 ? TESTIR_TIMER_ID : 0) << c.name;
  }
}

TEST(TestIRButtonTest, OwnerStopsTheTimedSendEarly) {
  CFakeClock clock;
  std::vector<int> posted;
  CTestIRButtonMachine machine(clock, [&](int message) { posted.push_back(message); });
  machine.OnLeftDown();
  machine.StartDurationTimer(800);
  EXPECT_TRUE(machine.IsTimedSendRunning());
  machine.StopDurationTimer();
  EXPECT_FALSE(clock.running);
  // Stopping the timed send also ends the press, though no OnLeftUp came.
  EXPECT_FALSE(machine.IsPressed());
  EXPECT_FALSE(machine.IsTimedSendRunning());
  clock.Advance(1000, machine);  // the stopped timer fires no more
  machine.OnTimer(3);            // nor does a foreign timer id count
  EXPECT_EQ(posted, (std::vector<int>{0x8007, 0x800B}));
}


// A key typed into one field of the address control.
TEST(AddressFieldTest, KeysByFieldTextAndSelection) {
  const EAddressKey P = EAddressKey::PASS, R = EAddressKey::REFUSE, S = EAddressKey::SET_TEXT,
                    N = EAddressKey::NEXT_FIELD, B = EAddressKey::PREVIOUS_FIELD;
  struct Case {
    const char* name;
    // Fields count from 0 to 3. The first has none to go back to and the last none to move on to,
    // so keys at these two ends are passed or refused.
    int field;
    const char* text;
    // The whole "0" selected, 0 to 1, is how a field just entered looks. A dot is refused there,
    // so one typed after a full field has already moved on does not skip another field.
    long from, to;
    int key;
    // The action, then the new text, the caret and whether to move on. An '8' after "16" fills the
    // field: "168", caret 3, true. A '9' inside "12" also makes three digits, but the caret stands
    // at 2, so the field is kept.
    tagAddressKey expected;
  };
  const Case cases[] = {
      {"a digit replaces a lone 0", 0, "0", 1, 1, '1', {S, "1", 1, false}},
      {"a digit replaces a lone 0 before it", 0, "0", 0, 0, '7', {S, "7", 1, false}},
      {"digits append", 1, "16", 2, 2, '8', {S, "168", 3, true}},
      {"the last field stays when full", 3, "25", 2, 2, '5', {S, "255", 3, false}},
      {"a digit in the middle", 2, "12", 1, 1, '9', {S, "192", 2, false}},
      {"a digit replaces the selection", 1, "168", 0, 3, '4', {S, "4", 1, false}},
      {"a fourth digit is refused", 0, "192", 3, 3, '1', {R, "", 0, false}},
      {"a dot moves on", 0, "10", 2, 2, '.', {N, "", 0, false}},
      {"a dot in an empty field stays", 1, "", 0, 0, '.', {R, "", 0, false}},
      {"a dot in a field just entered stays", 1, "0", 0, 1, '.', {R, "", 0, false}},
      {"a dot in the last field stays", 3, "20", 2, 2, '.', {R, "", 0, false}},
      {"a letter is refused", 2, "1", 1, 1, 'x', {R, "", 0, false}},
      {"Backspace at the start goes back", 2, "", 0, 0, ADDRESSKEY_BACK, {B, "", 0, false}},
      {"Backspace after a digit deletes it", 2, "1", 1, 1, ADDRESSKEY_BACK, {P, "", 0, false}},
      {"Backspace in the first field", 0, "", 0, 0, ADDRESSKEY_BACK, {P, "", 0, false}},
      {"Left at the start goes back", 1, "1", 0, 0, ADDRESSKEY_LEFT, {B, "", 0, false}},
      {"Right at the end moves on", 1, "1", 1, 1, ADDRESSKEY_RIGHT, {N, "", 0, false}},
      {"Right inside the text", 1, "12", 1, 1, ADDRESSKEY_RIGHT, {P, "", 0, false}},
      {"Right in the last field", 3, "1", 1, 1, ADDRESSKEY_RIGHT, {P, "", 0, false}},
      {"Tab is the dialog's", 0, "1", 1, 1, '\t', {P, "", 0, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AddressFieldKey(c.field, c.text, c.from, c.to, c.key), c.expected) << c.name;
  // Characters other than digits are dropped first, then three digits are kept: "1a2.34" becomes
  // "1234" and then "123".
  EXPECT_EQ(AddressFieldText("1a2.34"), "123");
  EXPECT_EQ(AddressFieldText(""), "");
}

}  // namespace
