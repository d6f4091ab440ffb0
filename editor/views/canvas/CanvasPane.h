// The page canvas pane of a project window: the right-hand side of the
// child frame, beside the device tree.
#pragma once

class wxWindow;
class IViewDocument;
class CPageElement;

// Creates the page canvas (a CPageView) for the document inside the parent
// window. The pane registers itself as a view of the document and opens at
// zoom index 1. The parent owns the window.
wxWindow* CreateCanvasPane(wxWindow* parent, IViewDocument* document);

// Shows the page on the canvas pane made by CreateCanvasPane (the device
// tree's "Show page"); false when the window is not a canvas pane or the
// page cannot be shown.
bool ShowPageOnCanvasPane(wxWindow* pane, CPageElement* page);
