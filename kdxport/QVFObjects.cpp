/*
 * Builds, links, copies and tears down the object tree of devices, panels, frames, buttons, action
 * lists and bitmaps. Bitmaps, widgets, action lists and IR codes start with a count of 0; the
 * holder that takes one adds a reference, and the last release deletes it. Copying runs from a
 * frame through its children down to their action lists, where links are filtered against the
 * clone context. Copied jumps still point to the source panels until RemapPanelJumps redirects
 * them. App() supplies the model, the id counter and the bitmap registry, and constructors of
 * frames, panels and buttons already read the model from it.
 */
#include "QVFObjects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "KdxPortApp.h"

namespace kdxport {

// ---------------------------------------------------------------- bitmaps

CQVFBitmap::CQVFBitmap(std::vector<uint8_t> record, int status) : m_status(status), m_record(std::move(record)) {
  // Read from the member, since the parameter has been moved from. A record shorter than the
  // header leaves size, width and height at 0.
  if (m_record.size() >= static_cast<size_t>(kBitmapHeaderSize)) {
    m_size = RecordSize(m_record);
    m_width = RecordWidth(m_record);
    m_height = RecordHeight(m_record);
  }
  // The checksum is a wrapping sum of little-endian 32-bit words, taken only after a good read. Up
  // to 3 trailing bytes are left out: 10 bytes give 2 words. The record length also bounds the
  // loop, in case the header states more than the buffer holds.
  if (m_status == BMPREAD_OK) {
    size_t words = std::min(static_cast<size_t>(m_size), m_record.size()) / 4;
    for (size_t i = 0; i < words; ++i) {
      const uint8_t* p = m_record.data() + 4 * i;
      m_checksum += static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                    (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
  }
}

CQVFBitmap::~CQVFBitmap() {
  // A library never shows UI; a bitmap destroyed while still counted is
  // simply taken out of the registry so that nothing points at it.
  App().Bitmaps().Remove(this);
}

// Numbers are drawn on the first request and then kept, so the order of first calls decides the
// numbering.
int32_t CQVFBitmap::GetXmlId() {
  if (m_xmlId == -1) m_xmlId = App().TakeNextXmlId();
  return m_xmlId;
}

void CQVFBitmap::AddRef() {
  // Only the step from 0 to 1 registers the bitmap; later references must not insert it again.
  if (m_refs++ == 0) App().Bitmaps().Insert(this);
}

void CQVFBitmap::Release() {
  // Also true for a bitmap that was never counted, so one Release frees that as well.
  if (--m_refs <= 0) {
    m_refs = 0;
    delete this;
  }
}

// Decodes on the first call and caches the result. The model picks the decoder, and an empty
// record gives null.
const QVFImage* CQVFBitmap::GetImage() {
  if (!m_image && !m_record.empty())
    m_image = App().IsColourModel() ? DecodeColour(m_record) : DecodeGrey(m_record);
  return m_image.get();
}

// Size and checksum come first because they are cheap; bytes are compared only when both match.
// The length is rounded down to an even number (101 gives 100), and a record shorter than that is
// never equal.
bool CQVFBitmap::Equals(const CQVFBitmap& other) const {
  if (m_size != other.m_size || m_checksum != other.m_checksum) return false;
  size_t bytes = static_cast<size_t>(m_size) / 2 * 2;
  if (bytes > m_record.size() || bytes > other.m_record.size()) return false;
  return std::memcmp(m_record.data(), other.m_record.data(), bytes) == 0;
}

// ---------------------------------------------------------------- actions

bool IsSpecialJump(uint32_t v) {
  // The match is exact; 0, which stands for no target in tagJumpTarget, is not special.
  return v == JUMP_NONE || v == JUMP_NEXT || v == JUMP_PREVIOUS || v == JUMP_BACK || v == JUMP_FORWARD;
}

int32_t CQVFAction::GetXmlId() {
  if (m_xmlId == -1) m_xmlId = App().TakeNextXmlId();
  return m_xmlId;
}

void HoldAction(CQVFAction* action) {
  // Null and uncounted kinds pass through untouched, so holders can call this for whatever action
  // they store.
  if (action && action->GetKind() == ACTION_IRCODE) static_cast<CQVFIrCode*>(action)->AddRef();
}

// An IR code may live on with its other holders, but other kinds are gone at once, so the caller
// must forget the pointer. An IR code with a count of 0 is freed too, because Release deletes at 0
// or below.
void DropAction(CQVFAction* action) {
  if (!action) return;
  if (action->GetKind() == ACTION_IRCODE)
    static_cast<CQVFIrCode*>(action)->Release();
  else
    delete action;
}

void CQVFIrCode::Release() {
  if (--m_refs <= 0) delete this;
}

// Word 0 selects the protocol form and words 4 to 6 hold its fields, from which type name and text
// are made. The words 0x5000, 0, 0, 1, 5, 12 give the type RC5 and the text RC5 5 12. Forms not
// listed here use the given name for both.
void CQVFIrCode::Build(const std::vector<uint16_t>& words, const std::string& name, uint16_t brand,
                       uint16_t codeSet, uint16_t function) {
  // Clearing first makes missing fields of a short input read as 0 and removes what an earlier
  // call left behind.
  m_words.fill(0);
  std::copy_n(words.begin(), std::min(words.size(), m_words.size()), m_words.begin());
  m_brand = brand;
  m_codeSet = codeSet;
  m_function = function;
  const int w4 = m_words[4], w5 = m_words[5], w6 = m_words[6];
  char buf[64];
  switch (m_words[0]) {
    case 0x4000:
      m_typeName = "RCA";
      std::snprintf(buf, sizeof buf, "RCA %d", w5);
      m_text = buf;
      break;
    case 0x5000:
      m_typeName = "RC5";
      std::snprintf(buf, sizeof buf, "RC5 %d %d", w4, w5);
      m_text = buf;
      break;
    case 0x5001:
      m_typeName = "RC5x";
      std::snprintf(buf, sizeof buf, "RC5x %d %d %d", w4, w5, w6);
      m_text = buf;
      break;
    case 0x6000:
      m_typeName = "RC6";
      std::snprintf(buf, sizeof buf, "RC6 %d %d", w4, w5);
      m_text = buf;
      break;
    case 0x6001:
      std::snprintf(buf, sizeof buf, "RC6A %d %d %d", w4, w5, w6);
      m_typeName = m_text = buf;
      // This overwrites m_words with burst pairs. Word 0 is then no longer 0x6001, so GetWords
      // goes by the pair counts alone, and the three fields survive only in the text.
      SynthesiseRc6a(w4, w5, w6);
      break;
    default:
      m_typeName = m_text = name;
      break;
  }
}

// Works in three steps: a list of half-bit levels (1 on, 0 off), the lengths of its runs, and then
// a header with those lengths in m_words. c takes 8 bits below 128 and 16 otherwise; of s and d
// only the low 8 bits are used.
void CQVFIrCode::SynthesiseRc6a(int c, int s, int d) {
  std::vector<int> half = {1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 1};
  // Each bit, highest first, becomes two opposite halves: 1 gives 1,0 and 0 gives 0,1. The last
  // three bits of the value 5 therefore give 1,0,0,1,1,0.
  auto bits = [&](int value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      bool one = (value >> i) & 1;
      half.push_back(one ? 1 : 0);
      half.push_back(one ? 0 : 1);
    }
  };
  bits(c, c < 128 ? 8 : 16);
  bits(s, 8);
  bits(d, 8);
  std::vector<int> durations;
  // Equal neighbours merge into one duration of 16 units per half, so the six leading 1s give 96
  // and the two 0s after them 32. As the list opens with a 1, durations alternate on, off, on,
  // off.
  for (size_t i = 0; i < half.size();) {
    size_t j = i;
    while (j < half.size() && half[j] == half[i]) ++j;
    durations.push_back(static_cast<int>(j - i) * 16);
    i = j;
  }
  // An odd count means the last run is on; an off time of 0 completes its pair.
  if (durations.size() % 2) durations.push_back(0);
  int sum = 0;
  for (int v : durations) sum += v;
  // Stretches the last off time until the whole code lasts 3840 units. With an 8-bit c there are
  // 68 halves or 1088 units, so 2752 are added; a 16-bit c has 84 halves or 1344 units, so 2496
  // are added.
  durations.back() += 3840 - sum;
  m_words.fill(0);
  m_words[0] = 0x0000;
  m_words[1] = 0x0073;
  m_words[2] = 0;
  // Word 2 is 0, so all pairs belong to the repeat part. GetWords computes the length from these
  // two counts, so they must match the data.
  m_words[3] = static_cast<uint16_t>(durations.size() / 2);
  for (size_t i = 0; i < durations.size() && 4 + i < m_words.size(); ++i)
    m_words[4 + i] = static_cast<uint16_t>(durations[i]);
}

namespace {

// Data words that a protocol form of the translator carries after its four
// header words (its fields: system, command and the like), or 0 for a code
// of burst pairs. Legacy files often leave a form's pair counts at 0, since
// the form alone says where its fields stand.
int ProtocolDataWords(uint16_t type) {
  switch (type) {
    case 0x4000:  // word 5
    case 0x5000:
    case 0x6000:
    case 0x616A:
    case 0x9001:
      return 2;
    case 0x5001:
    case 0x606A:
    case 0x626A:
      return 3;
    case 0x9000:
    case 0x900A:
    case 0x900B:
    case 0x900C:
    case 0x900D:
    case 0x900E:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

int CQVFIrCode::GetWords(uint16_t* out) const {
  // Four header words plus two words per pair: counts of 0 and 34 give 72.
  int n = 4 + 2 * (m_words[2] + m_words[3]);
  n = std::min(n, kIrMaxWords);
  std::copy_n(m_words.begin(), n, out);
  // A protocol form whose counts leave out its fields would reach the remote
  // without system and command: its fields are kept, as one repeat part.
  const int fields = ProtocolDataWords(m_words[0]);
  if (fields > 0 && n - 4 < fields) {
    // Fields are rounded up to whole pairs: 2 fields make 1 pair and 6 words, 3 fields make 2
    // pairs and 8 words. Only out is changed; m_words keeps its counts as read.
    const int pairs = (fields + 1) / 2;
    out[2] = 0;
    out[3] = static_cast<uint16_t>(pairs);
    n = 4 + 2 * pairs;
    std::copy_n(m_words.begin() + 4, 2 * pairs, out + 4);
  }
  return n;
}

std::vector<uint16_t> CQVFIrCode::GetWordList() const {
  std::vector<uint16_t> out(kIrMaxWords);
  out.resize(static_cast<size_t>(GetWords(out.data())));
  return out;
}

// Copies the finished words and texts instead of calling Build, which would take a converted RC6A
// code for plain pairs and lose its text.
CQVFAction* CQVFIrCode::Clone() const {
  auto* copy = new CQVFIrCode();
  copy->m_words = m_words;
  copy->m_typeName = m_typeName;
  copy->m_text = m_text;
  copy->m_brand = m_brand;
  copy->m_codeSet = m_codeSet;
  copy->m_function = m_function;
  return copy;
}

CQVFTimerAction::~CQVFTimerAction() {
  DropAction(m_start);
  DropAction(m_stop);
}

void CQVFTimerAction::SetStartAction(CQVFAction* a) {
  // Holding the new action first keeps a shared IR code alive when the same one is set again.
  HoldAction(a);
  DropAction(m_start);
  m_start = a;
}

void CQVFTimerAction::SetStopAction(CQVFAction* a) {
  HoldAction(a);
  DropAction(m_stop);
  m_stop = a;
}

CQVFAction* CQVFTimerAction::Clone() const {
  auto* copy = new CQVFTimerAction();
  copy->startDays = startDays;
  copy->stopDays = stopDays;
  copy->startTime = startTime;
  copy->stopTime = stopTime;
  // Nested actions are copied too: two timers holding the same uncounted action would both delete
  // it.
  if (m_start) copy->SetStartAction(m_start->Clone());
  if (m_stop) copy->SetStopAction(m_stop->Clone());
  return copy;
}

// The top byte times 10 is the duration, the middle 16 bits the frequency and the low byte the
// volume. 0x0A03E832 gives 100, 1000 and 50.
CQVFBeepAction* CQVFBeepAction::FromValue(uint32_t value) {
  return new CQVFBeepAction(static_cast<int32_t>((value >> 24) & 0xFF) * 10, static_cast<int32_t>((value >> 8) & 0xFFFF),
                            static_cast<int32_t>(value & 0xFF));
}

CQVFActionList::~CQVFActionList() {
  for (CQVFAction* a : m_actions) DropAction(a);
}

bool CQVFActionList::Add(CQVFAction* action, const CQVFAction* before) {
  // A refused action is not held, so the caller still has to free it.
  if (!action || m_actions.size() >= static_cast<size_t>(kMaxActions)) return false;
  // If before is not in the list, find returns the end and the action is appended.
  auto it = before ? std::find(m_actions.begin(), m_actions.end(), before) : m_actions.end();
  m_actions.insert(it, action);
  HoldAction(action);
  return true;
}

int32_t CQVFActionList::GetXmlId() {
  if (m_xmlId == -1) m_xmlId = App().TakeNextXmlId();
  return m_xmlId;
}

void CQVFActionList::Release() {
  if (--m_refs <= 0) delete this;
}

// Copies the actions, leaving out links whose target fails the document's checks. Without a
// document the result is an empty list, with no final jump either.
CQVFActionList* CQVFActionList::CloneFor(IQVFCloneContext* doc) const {
  auto* copy = new CQVFActionList();
  if (!doc) return copy;
  CQVFDevice* first = doc->FirstRootDevice();
  auto append = [&](CQVFAction* a) {
    CQVFAction* c = a->Clone();
    if (!copy->Add(c)) DropAction(c);
  };
  for (CQVFAction* a : m_actions) {
    bool keep = false;
    switch (a->GetKind()) {
      case ACTION_BUTTONALIAS: {
        auto* button = static_cast<CQVFLinkAction*>(a)->GetTargetButton();
        // A button link needs a button inside a root device and a panel whose device is not
        // parenthesised. If the document has a home device, links into the first root device are
        // left out as well.
        if (button && doc->IsInRootDevice(button)) {
          CQVFPanel* panel = button->GetPanel();
          CQVFDevice* dev = panel ? panel->GetDevice() : nullptr;
          keep = dev && !dev->IsParenthesised() && !(doc->HasHomeDevice() && dev == first);
        }
        break;
      }
      case ACTION_KEYALIAS:
      case ACTION_DEVICEALIAS: {
        auto* dev = static_cast<CQVFLinkAction*>(a)->GetTargetDevice();
        // Unlike button links, these may point to the first root device even when there is a home
        // device.
        keep = dev && doc->IsRootObject(dev) && !dev->IsParenthesised();
        break;
      }
      default:
        keep = true;
        break;
    }
    if (keep) append(a);
  }
  // With in-list jumps the final jump becomes the last action and the copy's own final jump stays
  // null, so it is not carried twice.
  if (App().HasInListJumps()) {
    if (!m_finalJump.IsNull()) {
      auto* jump = new CQVFPanelJumpAction(m_finalJump);
      if (!copy->Add(jump)) delete jump;
    }
  } else {
    copy->m_finalJump = m_finalJump;
  }
  return copy;
}

void CQVFActionList::RemapPanelJumps(const std::unordered_map<const CQVFPanel*, CQVFPanel*>& map) {
  for (CQVFAction* a : m_actions) {
    if (a->GetKind() != ACTION_PANELJUMP) continue;
    auto* jump = static_cast<CQVFPanelJumpAction*>(a);
    // Special targets stay as they are, and so do panels that the map does not list.
    if (!jump->GetTarget().IsPanel()) continue;
    auto it = map.find(jump->GetTarget().panel);
    if (it != map.end()) jump->SetTarget(tagJumpTarget::Panel(it->second));
  }
}

// Stops at the first IR code, even if its ids are 0. The function id holds two bytes: 0x1234 gives
// device 18 and function 52.
tagIrIds FindFirstIrCodeIds(const CQVFActionList* list) {
  tagIrIds ids;
  if (!list) return ids;
  for (CQVFAction* a : list->Actions()) {
    if (a->GetKind() != ACTION_IRCODE) continue;
    auto* ir = static_cast<CQVFIrCode*>(a);
    ids.found = true;
    ids.brand = ir->GetBrandId();
    ids.codeSet = ir->GetCodeSetId();
    ids.device = ir->GetFunctionId() >> 8;
    ids.function = ir->GetFunctionId() & 0xFF;
    break;
  }
  return ids;
}

// ---------------------------------------------------------------- widgets

int32_t CQVFWidget::GetXmlId() {
  if (m_xmlId == -1) m_xmlId = App().TakeNextXmlId();
  return m_xmlId;
}

void CQVFWidget::Release() {
  if (--m_refs < 1) delete this;
}

// Clamps instead of failing: 300 by 0 becomes 240 by 1.
void CQVFWidget::SetSize(int width, int height) {
  const int maxHeight = App().GetPanelHeight();
  m_width = width <= 0 ? 1 : std::min(width, 240);
  m_height = height <= 0 ? 1 : std::min(height, maxHeight);
}

// Only shrinks, each side on its own: a 100 by 50 widget with an 80 by 60 bitmap becomes 80 by 50.
// A larger bitmap set later does not widen it again.
void CQVFWidget::FitTo(const CQVFBitmap* bitmap) {
  if (!bitmap) return;
  if (bitmap->GetWidth() < m_width || bitmap->GetHeight() < m_height)
    SetSize(std::min(m_width, bitmap->GetWidth()), std::min(m_height, bitmap->GetHeight()));
}

CQVFPanel* CQVFWidget::GetPanel() {
  // Bounded walk: a parent chain can never be longer than this in a
  // well-formed tree, and a damaged one must not hang the writer.
  CQVFWidget* w = this;
  // The walk starts at the widget itself, so a panel returns itself.
  for (int depth = 0; w && depth < 4096; ++depth) {
    if (w->m_kind == WIDGET_FRAME && static_cast<CQVFFrame*>(w)->IsPanel()) return static_cast<CQVFPanel*>(w);
    w = w->m_parent;
  }
  return nullptr;
}

namespace {
// In the colour model, grey levels 0 to 3 become palette indices 0, 86, 172 and 215.
int GreyOrColour(int grey) {
  static const int map[4] = {0, 86, 172, 215};
  return App().IsColourModel() ? map[grey & 3] : grey;
}
}  // namespace

CQVFFrame::CQVFFrame() : CQVFWidget(WIDGET_FRAME) {
  m_colours = {GreyOrColour(1), GreyOrColour(2), GreyOrColour(2), GreyOrColour(0)};
}

CQVFFrame::~CQVFFrame() {
  if (m_background) m_background->Release();
  for (auto& c : m_children) c.widget->Release();
}

void CQVFFrame::ReleaseImages() {
  if (m_background) m_background->ReleaseImage();
  for (auto& c : m_children) c.widget->ReleaseImages();
}

int CQVFFrame::AddChild(CQVFWidget* child, int x, int y) {
  // Refused before a reference is taken, so on -1 the caller still owns the child.
  if (!child || m_children.size() >= static_cast<size_t>(kMaxChildren)) return -1;
  child->AddRef();
  int slot = static_cast<int>(m_children.size());
  m_children.push_back({child, x, y});
  // Orders by y, then by x: (10, 5) gives 327690 and comes before (0, 6) with 393216. The 64-bit
  // type keeps a large y from overflowing. Since the search looks for a strictly greater key, a
  // child at an occupied position goes behind the earlier one.
  const int64_t key = static_cast<int64_t>(y) * 65536 + x;
  auto pos = std::find_if(m_order.begin(), m_order.end(), [&](int s) {
    const Child& c = m_children[static_cast<size_t>(s)];
    return static_cast<int64_t>(c.y) * 65536 + c.x > key;
  });
  m_order.insert(pos, slot);
  child->SetParent(this);
  return slot;
}

int CQVFFrame::GetChildSlot(int orderPos) const {
  // GetChild turns the -1 into null, and GetChildX and GetChildY turn it into 0, so the calls can
  // be chained without a check.
  return orderPos >= 0 && orderPos < static_cast<int>(m_order.size()) ? m_order[static_cast<size_t>(orderPos)] : -1;
}

CQVFWidget* CQVFFrame::GetChild(int slot) const {
  return slot >= 0 && slot < static_cast<int>(m_children.size()) ? m_children[static_cast<size_t>(slot)].widget : nullptr;
}

int CQVFFrame::GetChildX(int slot) const {
  return slot >= 0 && slot < static_cast<int>(m_children.size()) ? m_children[static_cast<size_t>(slot)].x : 0;
}

int CQVFFrame::GetChildY(int slot) const {
  return slot >= 0 && slot < static_cast<int>(m_children.size()) ? m_children[static_cast<size_t>(slot)].y : 0;
}

bool CQVFFrame::Contains(const CQVFWidget* widget) const {
  for (const auto& c : m_children) {
    if (c.widget == widget) return true;
    // Nested frames are searched in depth, but the frame itself does not count as contained.
    if (c.widget->GetKind() == WIDGET_FRAME && static_cast<const CQVFFrame*>(c.widget)->Contains(widget)) return true;
  }
  return false;
}

void CQVFFrame::SetBackground(CQVFBitmap* bitmap) {
  // Taking the new reference first keeps the bitmap alive when the same one is set again.
  if (bitmap) bitmap->AddRef();
  if (m_background) m_background->Release();
  m_background = bitmap;
  FitTo(bitmap);
}

void CQVFFrame::CopyFrameInto(CQVFFrame& to, IQVFCloneContext* doc) const {
  // The size must be set before the background, which may narrow it.
  to.SetSize(GetWidth(), GetHeight());
  to.m_colours = m_colours;
  to.SetBackground(m_background);
  to.m_label = m_label;
  // Written directly, not through SetName, so a panel has to call Rebuild after this copy.
  to.m_name = m_name;
  to.m_hasName = m_hasName;
  to.m_font = m_font;
  // Children are added in display order, so their slots in the copy can differ from those in the
  // source.
  for (int slot : m_order) {
    const Child& c = m_children[static_cast<size_t>(slot)];
    CQVFWidget* clone = c.widget->Clone(doc);
    if (to.AddChild(clone, c.x, c.y) < 0) delete clone;
  }
}

CQVFWidget* CQVFFrame::Clone(IQVFCloneContext* doc) const {
  auto* copy = new CQVFFrame();
  CopyFrameInto(*copy, doc);
  return copy;
}

CQVFPanel::CQVFPanel() {
  SetSize(240, App().GetPanelHeight());
  // 215 is what GreyOrColour gives for level 3, so both models start from the same level.
  const int v = App().IsColourModel() ? 215 : 3;
  for (int i = 0; i < 4; ++i) SetColour(i, v);
}

CQVFWidget* CQVFPanel::Clone(IQVFCloneContext* doc) const {
  // The copy has no device until AddPanel is called, so its combined name is empty for now.
  auto* copy = new CQVFPanel();
  CopyFrameInto(*copy, doc);
  copy->m_hidden = m_hidden;
  copy->Rebuild();
  return copy;
}

void CQVFPanel::SetName(const std::string& name) {
  CQVFFrame::SetName(name);
  Rebuild();
}

void CQVFPanel::SetHidden(bool hidden) {
  m_hidden = hidden;
  Rebuild();
}

void CQVFPanel::SetDevice(CQVFDevice* device) {
  m_device = device;
  Rebuild();
}

void CQVFPanel::Rebuild() {
  // A hidden panel Guide of device TV shows as [Guide], and its combined name is TV - Guide. The
  // device's plain name is used, not the decorated one.
  m_displayName = m_hidden ? "[" + GetName() + "]" : GetName();
  m_deviceAndPanelName = m_device ? m_device->GetName() + " - " + GetName() : std::string();
}

CQVFButton::CQVFButton() : CQVFWidget(WIDGET_BUTTON) {
  // One row per state: s / 2 is the set and s % 2 the pressed flag, so row 1 is set 0, pressed.
  // Values are grey levels.
  static const int defaults[4][4] = {{2, 2, 2, 1}, {1, 1, 1, 0}, {2, 3, 0, 0}, {2, 0, 3, 3}};
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < 4; ++i) SetColour(s / 2, s % 2, i, GreyOrColour(defaults[s][i]));
}

CQVFButton::~CQVFButton() {
  for (CQVFBitmap* b : m_bitmaps)
    if (b) b->Release();
  if (m_list) m_list->Release();
}

void CQVFButton::ReleaseImages() {
  for (CQVFBitmap* b : m_bitmaps)
    if (b) b->ReleaseImage();
}

void CQVFButton::RemapPanelJumps(const std::unordered_map<const CQVFPanel*, CQVFPanel*>& map) {
  if (m_list) m_list->RemapPanelJumps(map);
}

void CQVFButton::SetBitmap(int set, int pressed, CQVFBitmap* bitmap) {
  // Set 1, not pressed, is slot 2.
  CQVFBitmap*& slot = m_bitmaps[static_cast<size_t>((set & 1) * 2 + (pressed & 1))];
  if (bitmap) bitmap->AddRef();
  if (slot) slot->Release();
  slot = bitmap;
  FitTo(bitmap);
}

void CQVFButton::SetActionList(CQVFActionList* list) {
  if (list) list->AddRef();
  if (m_list) m_list->Release();
  m_list = list;
  // Taken at this moment: actions added to the list later do not change it.
  m_hasActions = m_list && m_list->HasActions();
}

CQVFWidget* CQVFButton::Clone(IQVFCloneContext* doc) const {
  auto* copy = new CQVFButton();
  copy->SetSize(GetWidth(), GetHeight());
  copy->m_colours = m_colours;
  // Bitmaps are shared with the source by reference, while the action list below becomes a
  // filtered copy.
  for (size_t i = 0; i < 4; ++i) copy->SetBitmap(static_cast<int>(i / 2), static_cast<int>(i % 2), m_bitmaps[i]);
  copy->m_label = m_label;
  copy->m_font = m_font;
  copy->m_secondText = m_secondText;
  copy->further = further;
  if (m_list) copy->SetActionList(m_list->CloneFor(doc));
  return copy;
}

int ColourGrey4(int value) { return App().IsColourModel() ? GreyLevel(value, 4, true) : value; }
int ColourGrey16(int value) { return GreyLevel(value, 16, App().IsColourModel()); }
// The mask wraps the index, so 256 reads entry 0.
uint32_t ColourRgb(int value) { return Palette256()[static_cast<size_t>(value & 0xFF)]; }

// ---------------------------------------------------------------- devices

CQVFDevice::~CQVFDevice() {
  for (CQVFPanel* p : m_panels) p->Release();
  for (CQVFBitmap* b : m_icons)
    if (b) b->Release();
  if (m_deviceList) m_deviceList->Release();
  for (CQVFActionList* l : m_keyLists)
    if (l) l->Release();
}

int32_t CQVFDevice::GetXmlId() {
  if (m_xmlId == -1) m_xmlId = App().TakeNextXmlId();
  return m_xmlId;
}

void CQVFDevice::SetName(const std::string& name) {
  m_name = name;
  Rebuild();
}

// The marks nest in a fixed order: TV with read-only, parenthesised and angled set becomes
// *(<TV>).
void CQVFDevice::Rebuild() {
  std::string s;
  if (m_flags[0]) s += '*';
  if (m_flags[1]) s += '-';
  if (m_flags[2]) s += '+';
  if (m_flags[3]) s += '(';
  if (m_flags[4]) s += '<';
  s += m_name;
  if (m_flags[4]) s += '>';
  if (m_flags[3]) s += ')';
  m_decorated = s;
}

void CQVFDevice::AddPanel(CQVFPanel* panel, const CQVFPanel* before) {
  if (!panel) return;
  panel->AddRef();
  auto it = before ? std::find(m_panels.begin(), m_panels.end(), before) : m_panels.end();
  m_panels.insert(it, panel);
  // Sets the back link and lets the panel rebuild its combined name.
  panel->SetDevice(this);
}

bool CQVFDevice::HasPanel(const CQVFPanel* panel) const {
  return panel && std::find(m_panels.begin(), m_panels.end(), panel) != m_panels.end();
}

void CQVFDevice::SetIcon(int index, CQVFBitmap* bitmap) {
  // A wrong index takes no reference, so the bitmap stays with the caller.
  if (index != 0 && index != 1) return;
  if (bitmap) bitmap->AddRef();
  if (m_icons[static_cast<size_t>(index)]) m_icons[static_cast<size_t>(index)]->Release();
  m_icons[static_cast<size_t>(index)] = bitmap;
}

void CQVFDevice::SetDeviceActionList(CQVFActionList* list) {
  if (list) list->AddRef();
  if (m_deviceList) m_deviceList->Release();
  m_deviceList = list;
}

void CQVFDevice::SetKeyActionList(int index, CQVFActionList* list) {
  // As with icons, a list given for a wrong index is neither held nor freed.
  if (index < 0 || index >= kKeySlots) return;
  if (list) list->AddRef();
  auto& slot = m_keyLists[static_cast<size_t>(index)];
  if (slot) slot->Release();
  slot = list;
}

CQVFActionList* CQVFDevice::GetKeyActionList(int index) const {
  return index >= 0 && index < kKeySlots ? m_keyLists[static_cast<size_t>(index)] : nullptr;
}

void CQVFDevice::SetKeyLabel(int index, const std::string& text) {
  if (index >= 0 && index < kKeySlots) m_keyLabels[static_cast<size_t>(index)] = text;
}

std::string CQVFDevice::GetKeyLabel(int index) const {
  return index >= 0 && index < kKeySlots ? m_keyLabels[static_cast<size_t>(index)] : std::string();
}

uint16_t CQVFDevice::GetKeyValue(int index) const {
  return index >= 0 && index < kKeySlots ? m_keyValues[static_cast<size_t>(index)] : 0;
}

}  // namespace kdxport
