#pragma once

#include "CanvasLayout.h"
#include "model/datamodel/ValueTypes.h"

// A point of the canvas as the model's position, and back (the same pixels).
inline tagPosition ToPos(canvas::tagCanvasPoint p) { return tagPosition{p.x, p.y}; }
inline canvas::tagCanvasPoint ToPoint(const tagPosition& p) { return {p.x, p.y}; }
