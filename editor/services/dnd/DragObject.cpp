/*
 * Carries a drag through this process in three parts: payload objects that copy themselves with
 * their dynamic type, the choice of a cursor for an operation code, and a registry that stands a
 * 24-byte token in for a payload pointer. A source calls Begin, hands out the token and calls End
 * when the drag is over. In between, a drop target finds the payload with Lookup or GetActive,
 * works on a Clone and reports through SetDropResult. The registry holds bare pointers, so a
 * payload must outlive its entry.
 */
#include "DragObject.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <utility>

#include "logbrook/Logbrook.h"

// ------------------------------------------------------------------ payload

COleDragObject& COleDragObject::Assign(const COleDragObject& other) {
  // Appending one's own elements would double them.
  if (&other == this) return *this;
  m_operation = other.m_operation;
  m_sourceWindow = other.m_sourceWindow;
  m_element = other.m_element;
  m_widget = other.m_widget;
  // Elements already here stay: assigning three to an object that holds two leaves five. Call
  // Reset first to replace them.
  m_elements.insert(m_elements.end(), other.m_elements.begin(), other.m_elements.end());
  m_hotSpotX = other.m_hotSpotX;
  m_hotSpotY = other.m_hotSpotY;
  m_zoomIndex = other.m_zoomIndex;
  return *this;
}

void COleDragObject::Reset() {
  m_operation = 0;
  m_sourceWindow = nullptr;
  m_element = nullptr;
  m_widget = nullptr;
  m_elements.clear();
  m_hotSpotX = 0;
  m_hotSpotY = 0;
  m_zoomIndex = 2;
}

// Leaves the operation code and the elements as they are.
void COleDragObject::Set(void* sourceWindow, void* element, void* widget, int hotSpotX,
                         int hotSpotY, int zoomIndex) {
  m_sourceWindow = sourceWindow;
  m_element = element;
  m_widget = widget;
  m_hotSpotX = hotSpotX;
  m_hotSpotY = hotSpotY;
  m_zoomIndex = zoomIndex;
}

std::unique_ptr<COleDragObject> COleDragObject::FromPayload(const CDragPayload& payload) {
  auto object = std::make_unique<COleDragObject>();
  object->m_operation = payload.code;
  object->m_elements = payload.elements;
  return object;
}

// Uses the copy constructor, not Assign, so the elements appear once. The element pointers are
// shared with the source. A subclass must override this, or its clone loses its own fields.
std::unique_ptr<COleDragObject> COleDragObject::Clone() const {
  return std::make_unique<COleDragObject>(*this);
}

COleDragObject& CDeviceFunctionOleDragObject::Assign(const COleDragObject& other) {
  if (&other == this) return *this;
  COleDragObject::Assign(other);
  // A source of another type hands over only the base part; the fields below then keep their
  // values.
  if (auto* same = dynamic_cast<const CDeviceFunctionOleDragObject*>(&other)) {
    m_irCode = same->m_irCode;
    m_brand = same->m_brand;
    m_deviceType = same->m_deviceType;
    m_model = same->m_model;
    m_function = same->m_function;
    m_protectedCode = same->m_protectedCode;
    m_duration = same->m_duration;
    m_shiftDown = same->m_shiftDown;
  }
  return *this;
}

std::unique_ptr<COleDragObject> CDeviceFunctionOleDragObject::Clone() const {
  return std::make_unique<CDeviceFunctionOleDragObject>(*this);
}

COleDragObject& CGalBitmapOleDragObject::Assign(const COleDragObject& other) {
  if (&other == this) return *this;
  COleDragObject::Assign(other);
  if (auto* same = dynamic_cast<const CGalBitmapOleDragObject*>(&other)) m_bitmap = same->m_bitmap;
  return *this;
}

std::unique_ptr<COleDragObject> CGalBitmapOleDragObject::Clone() const {
  return std::make_unique<CGalBitmapOleDragObject>(*this);
}

COleDragObject& CGalButtonOleDragObject::Assign(const COleDragObject& other) {
  if (&other == this) return *this;
  COleDragObject::Assign(other);
  if (auto* same = dynamic_cast<const CGalButtonOleDragObject*>(&other)) m_button = same->m_button;
  return *this;
}

std::unique_ptr<COleDragObject> CGalButtonOleDragObject::Clone() const {
  return std::make_unique<CGalButtonOleDragObject>(*this);
}

// ------------------------------------------------------------------ cursors

int GetDragCursorType(int operation) {
  if (operation < 1 || operation > 25) {
    KP_LOG(2, "CEditorOleDropSource::GetCursorType", "Unknown drag operation");
    return DRAG_CURSOR_NO_DROP;
  }
  switch (operation) {
    case 19:
    case 24:
      return DRAG_CURSOR_ACTIONS;
    case 20:
    case 21:
    case 25:
      return DRAG_CURSOR_APPEARANCE;
    case 22:
      return DRAG_CURSOR_LINK;
    case 23:
      return DRAG_CURSOR_PAGE;
    default:
      // Only codes 1 to 18 get here, and odd ones move: 15 gives 305, 16 gives 307.
      return operation % 2 == 1 ? DRAG_CURSOR_MOVE : DRAG_CURSOR_COPY;
  }
}

int NextDragFeedbackCursor(int operation, bool effectNone, bool& feedbackStarted,
                           bool& noDropShown) {
  // With operation 3, feedback of accepted, accepted, refused returns 305, 0, 299. The caller
  // clears both flags when a new operation starts.
  if (feedbackStarted && effectNone == noDropShown) return 0;
  feedbackStarted = true;
  noDropShown = effectNone;
  return effectNone ? DRAG_CURSOR_NO_DROP : GetDragCursorType(operation);
}

// ------------------------------------------------------------------ registry

CDragPayloadRegistry& CDragPayloadRegistry::Instance() {
  static CDragPayloadRegistry registry;
  return registry;
}

CDragPayloadRegistry::CDragPayloadRegistry() {
  // A random id per process: another editor (or any program) offering the
  // same format cannot name a payload of ours by chance.
  std::random_device device;
  // The process number and the clock still vary the seed should the random device repeat itself.
  std::seed_seq seed{
      device(),
      device(),
      device(),
      device(),
      static_cast<unsigned>(getpid()),
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
  std::mt19937_64 generator(seed);
  for (std::size_t i = 0; i < sizeof m_processId; i += 8) {
    const std::uint64_t value = generator();
    std::memcpy(m_processId + i, &value, 8);
  }
}

CDragPayloadRegistry::Token CDragPayloadRegistry::Begin(COleDragObject* payload) {
  tagEntry entry;
  // Serials are not reused, so the token of an ended drag cannot match a later one.
  entry.serial = m_nextSerial++;
  entry.payload = payload;
  m_entries.push_back(entry);
  Token token(TOKEN_SIZE);
  std::memcpy(token.data(), m_processId, sizeof m_processId);
  // The serial follows the 16 id bytes, lowest byte first: 258 is stored as 2, 1 and six zeros.
  for (int i = 0; i < 8; ++i) token[16 + i] = static_cast<std::uint8_t>(entry.serial >> (8 * i));
  return token;
}

const CDragPayloadRegistry::tagEntry* CDragPayloadRegistry::Find(const void* data,
                                                                 std::size_t size) const {
  // The size is checked before any byte is read, as the data may come from another program.
  if (!data || size != TOKEN_SIZE) return nullptr;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (std::memcmp(bytes, m_processId, sizeof m_processId) != 0) return nullptr;
  std::uint64_t serial = 0;
  // Widened to 64 bits first, because a plain int cannot be shifted by up to 56.
  for (int i = 0; i < 8; ++i) serial |= std::uint64_t{bytes[16 + i]} << (8 * i);
  for (const tagEntry& entry : m_entries)
    if (entry.serial == serial) return &entry;
  return nullptr;
}

CDragPayloadRegistry::tagEntry* CDragPayloadRegistry::Find(const void* data, std::size_t size) {
  // Without as_const this overload would call itself forever.
  return const_cast<tagEntry*>(std::as_const(*this).Find(data, size));
}

int CDragPayloadRegistry::End(const Token& token) {
  const tagEntry* entry = Find(token.data(), token.size());
  if (!entry) return 0;
  // Read before the erase, which leaves the entry pointer invalid.
  const int result = entry->result;
  m_entries.erase(m_entries.begin() + (entry - m_entries.data()));
  return result;
}

COleDragObject* CDragPayloadRegistry::Lookup(const void* data, std::size_t size) const {
  const tagEntry* entry = Find(data, size);
  return entry ? entry->payload : nullptr;
}

COleDragObject* CDragPayloadRegistry::GetActive() const {
  // With nested drags this is the one begun last; once it ends, the outer drag is active again.
  return m_entries.empty() ? nullptr : m_entries.back().payload;
}

void CDragPayloadRegistry::SetDropResult(const void* data, std::size_t size, int result) {
  // Must come before End, which removes the entry; a later report for that token is ignored.
  if (tagEntry* entry = Find(data, size)) entry->result = result;
}
