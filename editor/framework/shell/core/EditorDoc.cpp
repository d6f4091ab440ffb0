// The document itself: its product, titles and default pictures, its
// messages, its views, the items made from the system templates, and the
// command history.
#include "EditorDoc.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "../../DownloadJob.h"
#include "ShellStrings.h"
#include "gallery/core/GalleryManager.h"
#include "logbrook/Logbrook.h"
#include "misc/EditorRegistry.h"
#include "model/clipboard/Clipboard.h"
#include "model/datamodel/ButtonElement.h"
#include "model/datamodel/DeviceElement.h"
#include "model/datamodel/ImageSource.h"
#include "model/datamodel/ItemElement.h"
#include "model/datamodel/PageElement.h"
#include "model/datamodel/PanelElement.h"

namespace fs = std::filesystem;

// Ties one configuration model to its host and its views. The constructor attaches the model to
// this document and to the clipboard, MakeHistory adds the command list when content is about to
// arrive, and the destructor takes these apart in an order that keeps their pointers valid. The
// product code selects the hard-key table, the names in the title and the versions given to
// project files. Failures leave a text through SetError, which ShowError and ShowReason later turn
// into a message. New items are filled from the gallery, the default pictures or the system
// configuration.
bool IsReadOnlyFile(const std::string& path) {
  std::error_code ec;
  // An empty or missing path is not read-only, so saving under a new name is not refused.
  if (path.empty() || !fs::exists(path, ec)) return false;
  // The file's own write bits decide (as the read-only attribute did), also
  // for a user whom the system would let write anyway.
  fs::perms p = fs::status(path, ec).permissions();
  // A status that cannot be read counts as read-only. Mode 0444 is read-only even for root, where
  // access() alone would succeed; mode 0644 on another user's file passes the bit test and is
  // caught by access().
  return ec || (p & fs::perms::owner_write) == fs::perms::none || ::access(path.c_str(), W_OK) != 0;
}

bool IsExistingWritableFile(const std::string& path) {
  std::error_code ec;
  // Not the plain opposite of IsReadOnlyFile: for a missing file or a directory this is false too.
  return !path.empty() && fs::is_regular_file(path, ec) && !IsReadOnlyFile(path);
}

CEditorDoc::CEditorDoc(IDocumentHost& host) : m_host(host) {
  // m_product already holds 1400 from its initialiser, so the table is usable before any SetDCT.
  // The history stays null until MakeHistory.
  m_hardKeys.BuildHardKeyTable(m_product);
  LoadDefaultImages();
  m_fontSizes = {0, 10, 12, 14, 16, 18, 20, 22, 24, 28, 32, 48, 72};
  m_model.SetDocument(this);
  if (CClipboard* clipboard = m_host.GetClipboard()) clipboard->Attach(&m_model);
}

CEditorDoc::~CEditorDoc() {
  // An open begun and never taken up: its load ends before the model goes.
  m_quietWorker.reset();
  // Replicas on the internal clipboard must drop their references into this
  // configuration before its objects go.
  if (CClipboard* clipboard = m_host.GetClipboard()) clipboard->Detach(&m_model);
  // The command list holds pointers to the model and to this document, so it goes while both still
  // stand.
  m_history.reset();
  m_model.SetDocument(nullptr);
}

// Replaces any earlier list, so its steps can no longer be undone. The document owns the list; the
// model gets only a plain pointer and must be given the new one each time.
void CEditorDoc::MakeHistory() {
  m_history = std::make_unique<CCommandList>(&m_model, 50, this);
  m_model.SetHistory(m_history.get());
}

// ------------------------------------------------------------------ titles

void CEditorDoc::SetTitle(const std::string& title) {
  m_title = title;
  // m_title stays plain, for the save question and the proposed file name; only the shown title
  // carries model name and mark.
  m_shownTitle =
      ApplyModifiedMark(MakeDocumentTitle(m_product ? GetModelName() : "", title), m_modified);
  if (m_titleListener) m_titleListener();
}

void CEditorDoc::SetModifiedFlag(bool modified) {
  bool changed = modified != m_modified;
  m_modified = modified;
  // Setting the same value again does not call the listener.
  if (changed) {
    m_shownTitle = ApplyModifiedMark(m_shownTitle, modified);
    if (m_titleListener) m_titleListener();
  }
}

const tagProductInfo* CEditorDoc::GetProductInfo() const {
  // Null for product 0 or a code the table does not know; callers must check.
  return m_product ? m_host.GetProductTable().FindProduct(m_product) : nullptr;
}

std::string CEditorDoc::GetVendorName() {
  const tagProductInfo* p = GetProductInfo();
  return p ? p->vendorName : std::string();
}

std::string CEditorDoc::GetModelName() {
  const tagProductInfo* p = GetProductInfo();
  return p ? p->modelName : std::string();
}

void CEditorDoc::SetDCT(int code) {
  static const int kOthers[] = {3, 5, 7, 8, 10, 11, 12, 13, 14, 6200};
  // Code 7 sets the Save As flag, 1400 leaves it alone, and 9 is only logged. In all three cases
  // m_product ends as 1400. The flag is never cleared here.
  if (std::find(std::begin(kOthers), std::end(kOthers), code) != std::end(kOthers))
    m_needsSaveAs = true;
  else if (code != 1400)
    KP_LOG(4, "CTaviroClrDoc::SetDCT", "Unknown product code " + std::to_string(code));
  // The document always works as the target remote.
  m_product = 1400;
  m_hardKeys.BuildHardKeyTable(m_product);
}

void CEditorDoc::LoadDefaultImages() {
  static const char* const kFiles[2] = {"DefaultButton.png", "DefaultButtonPressed.png"};
  for (int kind = 0; kind < 2; ++kind) {
    auto image = std::make_unique<CImageSource>();
    const fs::path file = m_host.GetProgramFolder() / kFiles[kind];
    if (image->LoadFromFile(file)) {
      m_defaultImages[kind] = std::move(image);
    } else {
      // Drops a picture from an earlier call, so that a failed reload does not leave the old one
      // in use.
      m_defaultImages[kind].reset();
      KP_LOG(2, "CEditorDoc::LoadDefaultImages", "Default button image missing: " + file.string());
    }
  }
}

const CImageSource* CEditorDoc::GetDefaultImage(int kind) const {
  // Any other kind gives null instead of an index outside the two-element array.
  return kind == 0 || kind == 1 ? m_defaultImages[kind].get() : nullptr;
}

void CEditorDoc::SetDefaultDCT() {
  SetDCT(static_cast<int>(CEditorRegistry::GetRegistryValue("Default CF DCT")));
}

std::string CEditorDoc::GetErrorText() const {
  // The text is copied under the lock, so a SetError on another thread cannot change it halfway.
  std::lock_guard<std::mutex> lock(m_errorMutex);
  return m_errorText;
}

void CEditorDoc::SetError(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_errorMutex);
  m_errorText = text;
}

CProjectFile CEditorDoc::MakeProjectFile() const { return MakeProjectFile(&m_host.GetPrompt()); }

CProjectFile CEditorDoc::MakeProjectFile(IProjectPrompt* prompt) const {
  const CProductTable& table = m_host.GetProductTable();
  CProjectFile file(
      [&table](int code, int& major, int& minor) {
        const tagProductInfo* p = table.FindProduct(code);
        if (!p) return false;
        major = p->xmlMajor;
        minor = p->xmlMinor;
        return true;
      },
      m_product, prompt);
  file.SetUnpackLimit(CEditorRegistry::GetUnpackLimit());
  return file;
}

std::string CEditorDoc::GetZipComment() const { return MakeProjectFile().GetZipComment(); }

void CEditorDoc::ShowError(int fallbackId) {
  std::string text = GetErrorText();
  // A recorded cause wins over the general text, but the message keeps the fallback's id either
  // way.
  if (text.empty()) text = ShellString(fallbackId);
  m_host.GetPrompt().ShowMessage(fallbackId, text, 1);
}

void CEditorDoc::ShowReason(int plainId, int reasonId) {
  const std::string why = GetErrorText();
  if (why.empty())
    m_host.GetPrompt().ShowMessage(plainId, ShellString(plainId), 1);
  else
    m_host.GetPrompt().ShowMessage(plainId, ShellFormat(reasonId, why), 1);
}

void CEditorDoc::ReportTransferred(int doneId, int omittedId,
                                   const std::vector<std::string>& omitted) {
  if (omitted.empty()) {
    m_host.GetPrompt().ShowMessage(doneId, ShellString(doneId), 0);
    return;
  }
  std::string list;
  // Omitted "A" and "B" give two indented lines, "  A" and "  B", placed into the omittedId text.
  // The message id remains doneId.
  for (const std::string& line : omitted) list += "  " + line + "\n";
  m_host.GetPrompt().ShowMessage(doneId, ShellFormat(omittedId, list), 1);
}

void CEditorDoc::ReportDroppedImages(const std::string& path) {
  const std::vector<std::string>& dropped = m_model.GetDroppedImages();
  if (dropped.empty()) return;
  std::string list;
  for (const std::string& name : dropped) list += "  " + name + "\n";
  m_host.GetPrompt().ShowMessage(IDS_OPEN_DROPPED_ENTRIES,
                                 ShellFormat2(IDS_OPEN_DROPPED_ENTRIES, path, list), 1);
}

void CEditorDoc::EmptyStaging() { EmptyDirectory(GetStagingFolder()); }

// ------------------------------------------------------------------- views

void CEditorDoc::AddDocumentView(IDocumentView* view) {
  // Null and repeated views are ignored, so each view gets a broadcast once and one removal is
  // enough. The list does not own the views.
  if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
    m_views.push_back(view);
}

void CEditorDoc::RemoveDocumentView(IDocumentView* view) {
  m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CEditorDoc::UpdateAllViewsAndProperties(void* sender, int hint, void* object) {
  // A view may remove itself while it handles the broadcast.
  std::vector<IDocumentView*> views = m_views;
  // The loop walks the copy but looks each view up in the live list before calling it, so a view
  // removed by an earlier handler is never touched. A view added meanwhile waits for the next
  // broadcast.
  for (IDocumentView* v : views)
    if (std::find(m_views.begin(), m_views.end(), v) != m_views.end())
      v->OnDocumentUpdate(sender, hint, object);
  m_host.OnPropertiesUpdate(sender, hint, object);
}

// --------------------------------------------------------- system templates

CDeviceElement* CEditorDoc::GetSystemConfigSystemDevice() {
  CDataManager* s = m_host.GetSystemConfiguration();
  // The model may itself be the system configuration; it then gets null rather than itself as its
  // template.
  return s && s != &m_model ? s->GetSystemDevicePtr() : nullptr;
}

CDeviceElement* CEditorDoc::GetSystemConfigHomeDevice() {
  CDataManager* s = m_host.GetSystemConfiguration();
  return s && s != &m_model ? s->GetHomeDevicePtr() : nullptr;
}

CPageElement* CEditorDoc::GetSystemConfigSystemPage() {
  CDeviceElement* d = GetSystemConfigSystemDevice();
  return d ? d->GetSystemPage() : nullptr;
}

CButtonElement* CEditorDoc::CreateDefaultButton() {
  CButtonElement* button = m_model.CreateButton();
  if (!button) return nullptr;
  if (gallery::CGalleryManager* g =
          gallery::CGalleryManager::GetInstance(false, std::chrono::seconds(2))) {
    // A button the gallery has filled is returned as it is, without the default pictures or the
    // "New" label.
    if (g->GetDefaultButton(button)) return button;
  }
  // The button keeps copies; the document's pictures serve every new button.
  if (m_defaultImages[0]) button->SetImage(m_defaultImages[0].get());
  if (m_defaultImages[1]) button->SetImagePressed(m_defaultImages[1].get());
  button->SetLabel("New");
  return button;
}

CPanelElement* CEditorDoc::CreateDefaultPanel() {
  CPanelElement* panel = m_model.CreatePanel();
  if (panel) panel->SetDimension(tagDimension{100, 100});
  return panel;
}

CDataElement* CEditorDoc::CreateItemFromTemplate(int templateKind) {
  CPageElement* page = GetSystemConfigSystemPage();
  if (!page) return nullptr;
  for (int i = 0; i < page->GetItemCount(true); ++i) {
    CItemElement* item = page->GetItem(i, true);
    // The first item with this id wins. It is cloned for this model with a fresh substitution
    // table; no match gives null.
    if (item && item->GetXmlId() == templateKind) {
      CSubstitutionTable table;
      return item->Clone(&m_model, &table);
    }
  }
  return nullptr;
}

int CEditorDoc::GetFontSizeAt(int index) const {
  // Index 3 gives 14. Outside 0 to 12, at() throws std::out_of_range; a negative index becomes a
  // huge one and throws as well.
  return m_fontSizes.at(static_cast<std::size_t>(index));
}

// ----------------------------------------------------------------- history

void CEditorDoc::OnEditUndo() {
  // What is typed in the properties window becomes its own step first, so
  // that Undo takes back the newest edit.
  GetEditorServices()->CommitPropertyEdits();
  if (m_history && m_history->CanUndo()) m_history->Undo();
}

void CEditorDoc::OnEditRedo() {
  GetEditorServices()->CommitPropertyEdits();
  // Asked after the commit, because a committed edit can change what there is to redo.
  if (m_history && m_history->CanRedo()) m_history->Redo();
}
