// The drag payload of every drag and drop inside the editor. It holds
// pointers into this running editor, so it means something only inside
// this process and only while the drag lasts. No wxWidgets here: drop
// decisions are judged and tested headless.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/datamodel/DragPayload.h"

class CDataElement;
class CImageSource;
class CButtonElement;

class COleDragObject {
 public:
  virtual ~COleDragObject() = default;
  COleDragObject() = default;
  COleDragObject(const COleDragObject&) = default;
  // Copies every field and appends the other object's elements.
  virtual COleDragObject& Assign(const COleDragObject& other);
  // Clears operation, window, element and widget, empties the elements,
  // clears the hot spot and sets the zoom index back to 2.
  virtual void Reset();
  virtual void Set(void* sourceWindow, void* element, void* widget, int hotSpotX, int hotSpotY,
                   int zoomIndex);
  // The model's view of the payload: code and elements.
  CDragPayload AsPayload() const { return {m_operation, m_elements}; }
  // A payload made from what an element's GetDragObject gave.
  static std::unique_ptr<COleDragObject> FromPayload(const CDragPayload& payload);
  // A copy of the same dynamic type: a drop target works on its own copy,
  // so that the source's Reset after the drag does not reach it.
  virtual std::unique_ptr<COleDragObject> Clone() const;

  int m_operation = 0;
  void* m_sourceWindow = nullptr;  // the window that started the drag
  void* m_element = nullptr;       // canvas drags: the page the drag started on
  void* m_widget = nullptr;        // canvas drags: the dragged widget
  std::vector<CDataElement*> m_elements;
  int m_hotSpotX = 0;
  int m_hotSpotY = 0;
  int m_zoomIndex = 2;
};

// A function of the IR code database (code 24).
class CDeviceFunctionOleDragObject : public COleDragObject {
 public:
  CDeviceFunctionOleDragObject() { m_operation = 24; }
  COleDragObject& Assign(const COleDragObject& other) override;
  std::unique_ptr<COleDragObject> Clone() const override;
  std::string m_irCode;
  std::string m_brand;
  std::string m_deviceType;
  std::string m_model;
  std::string m_function;
  bool m_protectedCode = true;
  int m_duration = 0;
  bool m_shiftDown = false;
};

// Gallery drags (codes 15 and 16, 17, 18 and 25).
class CGalBitmapOleDragObject : public COleDragObject {
 public:
  COleDragObject& Assign(const COleDragObject& other) override;
  std::unique_ptr<COleDragObject> Clone() const override;
  CImageSource* m_bitmap = nullptr;  // a gallery bitmap
};
class CGalButtonOleDragObject : public COleDragObject {
 public:
  COleDragObject& Assign(const COleDragObject& other) override;
  std::unique_ptr<COleDragObject> Clone() const override;
  CButtonElement* m_button = nullptr;  // a gallery button
};

// The cursor resource of a drag operation code (305 move, 307 copy, 297,
// 298, 296, 306; 299 refused or unknown).
int GetDragCursorType(int operation);
enum : int {
  DRAG_CURSOR_LINK = 296,
  DRAG_CURSOR_ACTIONS = 297,
  DRAG_CURSOR_APPEARANCE = 298,
  DRAG_CURSOR_NO_DROP = 299,
  DRAG_CURSOR_MOVE = 305,
  DRAG_CURSOR_PAGE = 306,
  DRAG_CURSOR_COPY = 307,
};

// The cursor choice of the drop source while a drag runs. The first
// feedback after a new operation shows the operation's cursor (or the
// no-drop cursor when the target refuses); later feedback changes it only
// when the effect switches between refused and accepted. Returns the
// cursor to show now, or 0 to keep the one shown.
int NextDragFeedbackCursor(int operation, bool effectNone, bool& feedbackStarted,
                           bool& noDropShown);

// The drags running in this process. The wx data object of a drag carries
// only a token: this process's random id and the drag's serial. A token
// made by another process, or one of a drag that has ended, names nothing
// here and is refused.
class CDragPayloadRegistry {
 public:
  static CDragPayloadRegistry& Instance();
  static constexpr std::size_t TOKEN_SIZE = 24;
  using Token = std::vector<std::uint8_t>;

  // Registers a running drag (the payload stays the caller's) and returns
  // its token.
  Token Begin(COleDragObject* payload);
  // Ends the drag of that token and returns the result that its drop
  // reported (0 when nothing was dropped or the drop was refused).
  int End(const Token& token);
  // The payload that the token names, or null.
  COleDragObject* Lookup(const void* data, std::size_t size) const;
  // The drag that this process runs now (drag enter and over cannot read
  // the data before the drop), or null.
  COleDragObject* GetActive() const;
  // A drop target records the outcome of its drop for the source.
  void SetDropResult(const void* data, std::size_t size, int result);
  // This process's random id (the first 16 bytes of every token).
  const std::uint8_t* GetProcessId() const { return m_processId; }

 private:
  CDragPayloadRegistry();
  struct tagEntry {
    std::uint64_t serial = 0;
    COleDragObject* payload = nullptr;
    int result = 0;
  };
  tagEntry* Find(const void* data, std::size_t size);
  const tagEntry* Find(const void* data, std::size_t size) const;

  std::uint8_t m_processId[16] = {};
  std::uint64_t m_nextSerial = 1;
  std::vector<tagEntry> m_entries;
};

// A drag source window (the tree, the canvas, the gallery's lists).
class IEditorDragSource {
 public:
  virtual ~IEditorDragSource() = default;
  virtual void DoBeginDrag() = 0;
};

// A drop target window. Points are in the window's client coordinates.
struct tagDropPoint {
  int x = 0;
  int y = 0;
};
class IEditorDropTarget {
 public:
  virtual ~IEditorDropTarget() = default;
  virtual void DoDragEnter(COleDragObject* data, tagDropPoint point) = 0;
  virtual void DoDragOver(COleDragObject* data, tagDropPoint point) = 0;
  virtual bool DoDrop(COleDragObject* data, tagDropPoint point) = 0;
  virtual void DoDragLeave() = 0;
  virtual bool CanDrop(COleDragObject* data, tagDropPoint point) = 0;
};
