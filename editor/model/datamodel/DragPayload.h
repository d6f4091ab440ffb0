// What a drag carries, as far as the model judges drops: the operation code
// and the dragged elements. The drag-and-drop framework wraps it with the
// process token and the transport.
#pragma once

#include <vector>

class CDataElement;

enum enumDragOperation : int {
  DRAG_MOVE_BUTTON = 1,
  DRAG_COPY_BUTTON = 2,
  DRAG_MOVE_PANEL = 3,
  DRAG_COPY_PANEL = 4,
  DRAG_MOVE_STATUSFIELD = 5,
  DRAG_COPY_STATUSFIELD = 6,
  DRAG_MOVE_GROUP = 7,
  DRAG_COPY_GROUP = 8,
  DRAG_MOVE_SELECTION = 9,
  DRAG_COPY_SELECTION = 10,
  DRAG_MOVE_PAGES = 11,
  DRAG_COPY_PAGES = 12,
  DRAG_MOVE_DEVICE = 13,
  DRAG_COPY_DEVICE = 14,
  DRAG_MOVE_GALLERY_BITMAP = 15,
  DRAG_GALLERY_BITMAP = 16,
  DRAG_MOVE_GALLERY_BUTTON = 17,
  DRAG_GALLERY_BUTTON = 18,
  DRAG_ACTION_LIST = 19,
  DRAG_BUTTON_APPEARANCE = 20,
  DRAG_PANEL_APPEARANCE = 21,
  DRAG_LINKED_ACTION = 22,
  DRAG_DATABASE_FUNCTION = 24,
  DRAG_GALLERY_BUTTON_APPEARANCE = 25,
};

struct CDragPayload {
  int code = 0;
  std::vector<CDataElement*> elements;
};
