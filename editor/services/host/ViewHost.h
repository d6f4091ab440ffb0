// What the views (device tree, page canvas) need of their document and of
// the application, as interfaces: the document and the application shell
// implement them, tests hand in fakes. No wxWidgets here.
#pragma once

#include <string>

#include "services/SelectionKinds.h"

class CDataManager;
class CCommandList;
class CCommand;
class CClipboard;
class CDeviceElement;
class CPageElement;
class CDataElement;
class CButtonElement;
class CPanelElement;
class ICommandPrompt;
class IViewDocument;

// What the properties window reads of the active view (the device tree or
// the page canvas) and how it previews a label being typed there.
class IPropertySelectionView {
 public:
  enum : int { VIEWKIND_NONE = 0, VIEWKIND_CANVAS = 1, VIEWKIND_TREE = 2 };
  virtual ~IPropertySelectionView() = default;
  virtual int GetPropertyViewKind() const = 0;
  // Tree: the selected item's kind (an enumTreeKind). Canvas: the
  // selection's kind (an enumCanvasKind). Both in services/SelectionKinds.h.
  virtual int GetPropertySelectionKind() const = 0;
  // The tree gives device and page (element null); the canvas all three.
  virtual void GetPropertySelection(CDeviceElement*& device, CPageElement*& page,
                                    CDataElement*& element) const = 0;
  // Shows a label text on the element's item without changing the model
  // (the tree shows it on its selected item).
  virtual void PreviewPropertyLabel(CDataElement* element, const std::string& text) = 0;
  virtual IViewDocument* GetPropertyDocument() const = 0;
};

// One view of a document. The document broadcasts every change to each of
// its views; a view ignores broadcasts whose sender is itself (it applied
// the change right after submitting the command).
class IDocumentView {
 public:
  virtual ~IDocumentView() = default;
  // sender: the view that made the change, or null; hint: an
  // enumUpdateHint, the command's type code or a broadcast of its own; object: the command or the
  // element concerned.
  virtual void OnDocumentUpdate(void* sender, int hint, void* object) = 0;
};

// The document as its views see it.
class IViewDocument {
 public:
  virtual ~IViewDocument() = default;
  virtual CDataManager* GetDataManager() = 0;
  virtual CCommandList* GetCommandHistory() = 0;
  virtual void AddDocumentView(IDocumentView* view) = 0;
  virtual void RemoveDocumentView(IDocumentView* view) = 0;
  // Hands the broadcast to every view, then to the properties window.
  virtual void UpdateAllViewsAndProperties(void* sender, int hint, void* object) = 0;
  virtual void SetModifiedFlag(bool modified) = 0;
  virtual bool IsModified() const = 0;
  // The document's title as the frame shows it ("TX1400 - Untitled1").
  virtual std::string GetTitleText() const = 0;
  // The hidden system configuration (templates of new devices, pages and
  // the toolbox's items); null while it is not loaded.
  virtual CDataManager* GetSystemConfiguration() = 0;
  // New elements made like the document's own "new" commands do: the
  // gallery's default button, the default panel, an item from the
  // toolbox's template of that kind. Null on failure.
  virtual CButtonElement* CreateDefaultButton() = 0;
  virtual CPanelElement* CreateDefaultPanel() = 0;
  virtual CDataElement* CreateItemFromTemplate(int templateKind) = 0;
  // The label font sizes of the document's product.
  virtual int GetFontSizeCount() const = 0;
  virtual int GetFontSizeAt(int index) const = 0;
  // The remote model's product code (1400 for the TX1400); 0 when unknown.
  virtual int GetProductCode() const { return 0; }
};

// Process-wide services of the running editor that views and dialogs call.
// The application sets the instance at start-up; without one (headless
// tests) every call is a no-op through the default below.
class IEditorServices {
 public:
  virtual ~IEditorServices() = default;
  virtual CClipboard* GetClipboard() { return nullptr; }
  // The prompts that commands show (jump warning, extender warning).
  virtual ICommandPrompt* GetCommandPrompt() { return nullptr; }
  // Status bar panes of the main frame.
  virtual void SetStatusText(const std::string& /*text*/) {}
  virtual void SetStatusPosition(int /*x*/, int /*y*/) {}
  virtual void SetStatusSize(int /*width*/, int /*height*/) {}
  virtual void SetStatusElementKind(const std::string& /*text*/) {}
  virtual void SetStatusElementText(const std::string& /*text*/) {}
  // The properties window: the active view (1 page canvas, 2 device tree).
  virtual void SetActivePropertyView(IPropertySelectionView* /*view*/, int /*kind*/) {}
  virtual IPropertySelectionView* GetActivePropertyView() { return nullptr; }
  virtual void UpdatePropertySheet() {}
  virtual void SetActivePropertyPage(int /*pageKind*/) {}
  virtual void ShowProperties(bool /*show*/) {}
  virtual bool IsPropertiesVisible() { return false; }
  // Gives the keyboard focus to the shown sheet's page.
  virtual void FocusPropertySheet() {}
  // Submits what is typed but not yet submitted on the shown page (before
  // Undo, Redo and the save question of a close).
  virtual void CommitPropertyEdits() {}
  virtual bool IsDatabaseReady() { return false; }
  // Every open document, for broadcasts made by settings windows
  // (HINT_GRID_SETTINGS, HINT_ACTION_ICON_SETTINGS).
  virtual void NotifyGridSettingsChanged() {}
  virtual void NotifyActionIconSettingsChanged() {}
  // Opens the page canvas of the document on the given page (the device
  // tree's "Show page(s)").
  virtual void ShowPage(IViewDocument* /*document*/, CPageElement* /*page*/) {}
  // Runs the simulator modally on the document, starting at the page (null:
  // the document's start page). False when it could not be shown.
  virtual bool RunSimulator(IViewDocument* /*document*/, CPageElement* /*start*/) { return false; }
  // Whether the document's page canvas shows the page now.
  virtual bool IsPageShown(IViewDocument* /*document*/, CPageElement* /*page*/) { return false; }
  // Before a database window opens: the device-function window hides and
  // the properties window commits its page.
  virtual void CloseDatabaseEditors() {}
  // After the IR code database changed (the database window closed, a
  // restore, a device saved to My Database): the windows that show it read
  // it again.
  virtual void RefreshDatabaseViews() {}
};

// The properties-window command of the views (32832): hides the window when
// it is shown, otherwise shows it for the selection and gives it the focus.
void TogglePropertiesWindow();

// The running editor's services; never null (a do-nothing instance until
// the application sets its own).
IEditorServices* GetEditorServices();
void SetEditorServices(IEditorServices* services);
