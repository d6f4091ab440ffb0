// The drag payload of every drag and drop inside the editor. It holds
// pointers into this running editor, so it means something only inside
// this process and only while the drag lasts. No wxWidgets here: drop
// decisions are judged and tested headless.
#pragma once

#include <string>
#include <vector>

#include "datamodel/DragPayload.h"

class CDataElement;
class CGalleryBitmap;
class CGalleryButton;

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
  CGalleryBitmap* m_bitmap = nullptr;
};
class CGalButtonOleDragObject : public COleDragObject {
 public:
  CGalleryButton* m_button = nullptr;
};

// The cursor resource of a drag operation code (305 move, 307 copy, 297,
// 298, 296, 306; 299 refused or unknown).
int GetDragCursorType(int operation);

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
