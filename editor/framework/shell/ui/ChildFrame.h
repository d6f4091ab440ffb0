// One open project: a child window of the main frame split into the device
// tree (left, 195 pixels) and the page canvas (right). The frame owns its
// document.
#pragma once

#include <wx/mdi.h>
#include <wx/treectrl.h>

#include <memory>

#include "../PaneFactories.h"
#include "../core/EditorDoc.h"

class CMainFrame;
class wxSplitterWindow;

// Until the device tree view is plugged in: the document's devices and
// their pages, read-only.
class CPlaceholderDeviceTree : public wxTreeCtrl, public IDocumentView {
 public:
  CPlaceholderDeviceTree(wxWindow* parent, IViewDocument* document);
  ~CPlaceholderDeviceTree() override;
  void Rebuild();
  void OnDocumentUpdate(void* sender, int hint, void* object) override;

 private:
  IViewDocument* m_document;
};

// Until the page canvas is plugged in: an empty area that remembers the
// page it was asked to show.
class CPlaceholderCanvas : public wxWindow, public IPageShower {
 public:
  explicit CPlaceholderCanvas(wxWindow* parent);
  void ShowPage(CPageElement* page) override;
  CPageElement* GetShownPage() const { return m_page; }

 private:
  void OnPaint(wxPaintEvent& event);
  CPageElement* m_page = nullptr;
};

class CChildFrame : public wxMDIChildFrame {
 public:
  CChildFrame(CMainFrame* parent, std::unique_ptr<CEditorDoc> document);
  ~CChildFrame() override;

  CEditorDoc* GetDocument() const { return m_document.get(); }
  wxWindow* GetDeviceTreePane() const { return m_tree; }
  wxWindow* GetCanvasPane() const { return m_canvas; }
  // The pane that holds the keyboard focus, or null.
  wxWindow* GetFocusedPane() const;
  // Where the view commands of the menus go: the focused pane, or, while
  // the focus is in another window (the properties window, a tool window),
  // the pane the properties window follows.
  wxWindow* GetCommandPane() const;
  wxSplitterWindow* GetSplitter() const { return m_splitter; }
  void UpdateTitle();
  // Closes without asking (the caller has asked already).
  void CloseNow();

 private:
  void OnClose(wxCloseEvent& event);
  void OnActivate(wxActivateEvent& event);

  std::unique_ptr<CEditorDoc> m_document;
  CMainFrame* m_main;
  wxSplitterWindow* m_splitter = nullptr;
  wxWindow* m_tree = nullptr;
  wxWindow* m_canvas = nullptr;
};
