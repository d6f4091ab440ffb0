#include "GalleryManager.h"

#include <set>
#include <system_error>
#include <thread>

#include "GalleryHost.h"
#include "GalleryImportCheck.h"
#include "GalleryImportManager.h"
#include "GalleryLeftovers.h"
#include "GalleryWindowHost.h"
#include "logbrook/Logbrook.h"
#include "packrune/Packrune.h"
#include "safefile/SafeFile.h"

namespace gallery {
namespace fs = std::filesystem;

std::atomic<CGalleryManager*> CGalleryManager::s_instance{nullptr};

bool EmptyDirectory(const fs::path& folder) {
  if (safefile::EmptyFolder(folder)) return true;
  KP_LOG(4, "CEditorApp::EmptyDirectory", "Unable to Delete the directory contents");
  return false;
}

CGalleryManager* CGalleryManager::GetInstance(bool create, std::chrono::milliseconds maxWait) {
  CGalleryManager* m = s_instance.load();
  if (m) return m;
  if (create) {
    auto* made = new CGalleryManager();
    s_instance.store(made);
    return made;
  }
  auto until = std::chrono::steady_clock::now() + maxWait;
  while (!(m = s_instance.load())) {
    auto now = std::chrono::steady_clock::now();
    if (now >= until) return nullptr;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(std::chrono::seconds(1), until - now));
  }
  return m;
}

namespace {
std::shared_ptr<IGalleryWindowHost>& WindowHostSlot() {
  static std::shared_ptr<IGalleryWindowHost> host;
  return host;
}
}  // namespace

void SetGalleryWindowHost(std::shared_ptr<IGalleryWindowHost> host) {
  WindowHostSlot() = std::move(host);
}

IGalleryWindowHost* GetGalleryWindowHost() { return WindowHostSlot().get(); }

void CGalleryManager::DestroyInstance() {
  // The window's lists and previews show the managers' images: it goes
  // first.
  if (CGalleryManager* open = s_instance.load()) open->CloseWindow();
  CGalleryManager* m = s_instance.exchange(nullptr);
  delete m;
}

CGalleryManager::CGalleryManager() {
  if (CGalleryManager* old = s_instance.exchange(nullptr)) {
    old->CloseWindow();
    delete old;
  }
  std::error_code ec;
  m_available = fs::is_regular_file(GalleryDatabaseFile(), ec);
}

CGalleryManager::~CGalleryManager() {
  m_bitmaps.reset();
  m_buttons.reset();
  if (m_connection) m_connection->Close();
}

bool CGalleryManager::OpenConnection() {
  if (!m_connection) {
    m_connection = std::make_unique<CCeDatabase>();
    m_connection->Open(MakeConnectString(GALLERY_DSN));
  }
  return m_connection->GetDatabase() != nullptr;
}

bool CGalleryManager::Initialize() {
  if (!m_available) return false;
  try {
    OpenConnection();
    CDatabase* db = m_connection->GetDatabase();
    if (!db || !IsGalleryDatabase(*db)) throw CDBException("", "no gallery database");
    m_bitmaps = std::make_unique<CGalleryBitmapManager>(db);
    m_buttons = std::make_unique<CGalleryButtonManager>(db);
    m_bitmaps->SetOwner(this);
    m_buttons->SetOwner(this);
    m_bitmaps->Initialize();
    m_buttons->Initialize();
    m_initialized = true;
    return true;
  } catch (const std::exception&) {
    KP_LOG(4, "CGalleryManager::Initialize", "Could not initialize gallery manager.");
    if (m_connection) m_connection->Close();
    m_connection.reset();
    m_bitmaps.reset();
    m_buttons.reset();
    m_initialized = false;
    return false;
  }
}

int CGalleryManager::Show(bool modal) {
  GalleryHost().WaitForGalleryThread();
  IGalleryWindowHost* host = GetGalleryWindowHost();
  if (!m_initialized) {
    if (host) host->BeginWait();
    const bool loaded = Initialize();
    if (host) host->EndWait();
    if (!loaded) {
      KP_LOG(4, "CGalleryManager::Show", "Could not initialize gallery manager");
      return -1;
    }
  }
  if (!host) {
    KP_LOG(4, "CGalleryManager::Show", "No gallery window in this program");
    return -1;
  }
  // The gallery opens: what an import killed midway left goes first.
  RemoveLeftovers();
  if (modal) {
    if (m_windowOpen) CloseWindow();
    m_selectedName.clear();
    const int result = host->RunPicker(*this);
    m_windowOpen = false;
    return result;
  }
  if (m_windowOpen) {
    CloseWindow();
    return 1;
  }
  m_windowOpen = host->OpenBrowser(*this);
  return m_windowOpen ? 1 : 0;
}

void CGalleryManager::CloseWindow() {
  if (!m_windowOpen) return;
  if (IGalleryWindowHost* host = GetGalleryWindowHost()) host->CloseBrowser(*this);
  m_windowOpen = false;
}

void CGalleryManager::RemoveLeftovers() {
  // Never while an import of this or another editor writes the gallery: its
  // images have no rows until it commits.
  CGalleryImportLock lock(CGalleryImportLock::enumHolder::CLEANUP);
  CDatabase* db = m_connection ? m_connection->GetDatabase() : nullptr;
  if (!lock.IsHeld() || !db) return;
  std::set<std::string> named;
  try {
    CRecSetGalBitmaps rows(db);
    // Without the rows nothing can be told apart: nothing is removed.
    if (!rows.Open()) return;
    for (; !rows.IsEOF(); rows.MoveNext()) named.insert(LowerAscii(rows.m_BMP_FILENAME));
  } catch (const std::exception&) {
    return;
  }
  RemoveImportLeftovers(named);
}

CGalleryBitmap* CGalleryManager::GetSelectedBitmap() const {
  return m_bitmaps ? m_bitmaps->FindBitmap(m_selectedName) : nullptr;
}

bool CGalleryManager::GetDefaultButton(CButtonElement*& element) {
  if (!element) {
    KP_LOG(4, "CGalleryManager::GetDefaultButton", "Invalid parameter");
    return false;
  }
  GalleryHost().WaitForGalleryThread();
  if (!m_available) return false;
  if (m_initialized) {
    CGalleryButton* button = m_buttons->GetDefaultButton();
    if (!button) return false;
    element->CopyFrom(*button);
  } else {
    try {
      if (!OpenConnection()) throw CDBException("", "no gallery connection");
      CGalleryButtonManager temporary(m_connection->GetDatabase());
      std::unique_ptr<CButtonElement> made = temporary.MakeDefaultButtonElement();
      if (!made) return false;
      element->CopyFrom(*made);
    } catch (const std::exception&) {
      if (m_connection) m_connection->Close();
      m_connection.reset();
      return false;
    }
  }
  element->DeleteActionList();
  return true;
}

bool CGalleryManager::HasArchiveExtension(const std::string& path) {
  return LowerAscii(ExtensionOf(path)) == GEF_EXTENSION;
}

std::string CGalleryManager::ArchivePath(const std::string& path) {
  return HasArchiveExtension(path) ? path : path + "." + GEF_EXTENSION;
}

bool CGalleryManager::ExportGallery(std::string path) {
  if (!m_available) return false;
  path = ArchivePath(path);
  GalleryHost().WaitForGalleryThread();
  // The database file must not be open while it is packed.
  bool closed = false;
  if (m_connection) {
    m_connection->Close();
    m_connection.reset();
    closed = true;
  }
  ZOvZip zip;
  bool ok = zip.Zip(GalleryFolder(), path, GEF_COMMENT);
  if (!ok) KP_LOG(4, "CGalleryManager::ExportGallery", "Zip failed in export gallery.");
  if (closed) {
    m_connection = std::make_unique<CCeDatabase>();
    CDatabase* db = m_connection->Open(MakeConnectString(GALLERY_DSN));
    if (m_buttons) m_buttons->SetDatabase(db);
    if (m_bitmaps) m_bitmaps->SetDatabase(db);
  }
  return ok;
}

std::unique_ptr<CCeDatabase> CGalleryManager::InitImportOperation(const std::string& path,
                                                                 std::string* reason,
                                                                 const std::atomic<bool>* cancel,
                                                                 bool* cancelled) {
  if (cancelled) *cancelled = false;
  const char* where = "CGalleryManager::InitImportOperation";
  auto refuse = [&](int level, const char* log, const std::string& why) {
    KP_LOG(level, where, log);
    if (reason) *reason = why;
  };
  fs::path folder = ImportFolder();
  std::error_code ec;
  if (fs::exists(folder, ec)) {
    EmptyDirectory(folder);
  } else if (!fs::create_directory(folder, ec) || ec) {
    refuse(4, "Unable to create Import folder",
           "the folder " + folder.string() + " cannot be created (" + ec.message() + ")");
    return nullptr;
  }
  ZOvZip zip;
  if (const std::uint64_t limit = GalleryHost().GetUnpackLimit()) zip.SetUnpackLimit(limit);
  std::string comment;
  // Packrune refuses absolute names, "..", and entries or totals past their
  // sizes or the limit. A refused archive leaves nothing behind in the
  // program folder.
  if (!zip.Unzip(path, folder, comment)) {
    const std::string why = zip.GetLastError();
    refuse(4, "Could not unzip GEF file.",
           why.empty() ? std::string("it is not a gallery archive that can be unpacked") : why);
    if (!why.empty()) KP_LOG(4, where, why);
    EndImportOperation(nullptr);
    return nullptr;
  }
  if (LowerAscii(comment.substr(0, 3)) != LowerAscii(GEF_COMMENT_PREFIX)) {
    refuse(2, "Unsupported version of GEF file.", "its version is not supported");
    EndImportOperation(nullptr);
    return nullptr;
  }
  auto connection = std::make_unique<CCeDatabase>();
  CDatabase* db = connection->Open(MakeConnectString(IMPORT_DSN));
  // An archive from another installation may carry a database our driver
  // cannot read, and a hostile one views that never end or huge texts:
  // refuse it here, before any query and before anything in the gallery
  // changes.
  std::string why;
  if (!db || !CheckImportDatabase(*db, why) || !IsGalleryDatabase(*db)) {
    if (!why.empty()) KP_LOG(4, where, "Refused import database: " + why);
    if (why.empty()) why = "it holds no gallery database that can be read";
    refuse(4, "The GEF file holds no gallery database that can be read.", why);
    EndImportOperation(std::move(connection));
    return nullptr;
  }
  // Its tables are plain tables now; the joins the import runs on them must
  // still end soon and give no more rows than the archive holds links.
  const enumJoinCheck joins = CheckImportJoins(folder / "Gallery.dat", cancel, why);
  if (joins != JOIN_CHECK_OK) {
    if (joins == JOIN_CHECK_CANCELLED) {
      if (cancelled) *cancelled = true;
    } else {
      KP_LOG(4, where, "Refused import database: " + why);
      refuse(4, "The GEF file holds no gallery database that can be read.", why);
    }
    EndImportOperation(std::move(connection));
    return nullptr;
  }
  return connection;
}

void CGalleryManager::EndImportOperation(std::unique_ptr<CCeDatabase> connection) {
  if (connection) connection->Close();
  connection.reset();
  EmptyDirectory(ImportFolder());
  std::error_code ec;
  fs::remove(ImportFolder(), ec);
}

void CGalleryManager::ReloadInstance() {
  CGalleryManager* old = s_instance.load();
  const bool reopen = old && old->IsWindowOpen();
  DestroyInstance();
  CGalleryManager* fresh = GetInstance(true);
  if (!fresh->Initialize())
    KP_LOG(4, "CGalleryManager::ReloadInstance", "Failed to initialize gallery manager after import");
  // The browser comes back with the new content.
  if (reopen) fresh->Show(false);
}

bool CGalleryManager::Import(const std::string& path, bool replace) {
  tagImportResult result = ImportArchive(path, replace);
  // From here on this object may be gone: only locals are used.
  if (result.reload) ReloadInstance();
  return result.code == IMPORT_DONE;
}

CGalleryManager::tagImportResult CGalleryManager::ImportArchive(const std::string& path,
                                                                bool replace,
                                                                tagGalleryImportControl* control) {
  const char* where = replace ? "CGalleryManager::ReplaceGallery" : "CGalleryManager::MergeGallery";
  tagImportResult out;
  auto fail = [&](const std::string& why) {
    out.error = "The gallery archive " + path + " cannot be imported: " + why + ".";
  };
  if (!replace && !m_available) {
    fail("there is no gallery to merge it into");
    return out;
  }
  if (!HasArchiveExtension(path)) {
    fail("its name does not end in ." + std::string(GEF_EXTENSION));
    return out;
  }
  OpenConnection();
  // Held until the import has committed or rolled back: a gallery opening
  // meanwhile leaves its unpacked archive and its images alone.
  CGalleryImportLock importing(CGalleryImportLock::enumHolder::IMPORT);
  std::string why;
  bool cancelled = false;
  std::unique_ptr<CCeDatabase> import =
      InitImportOperation(path, &why, control ? &control->cancel : nullptr, &cancelled);
  if (!import && cancelled) {
    KP_LOG(2, where, "Import cancelled.");
    out.code = IMPORT_CANCELLED;
    return out;
  }
  if (!import) {
    KP_LOG(4, where,
           replace ? "Could not initialize replace operation."
                   : "Could not initialize merge operation.");
    fail(why);
    return out;
  }
  out.reload = true;
  GalleryHost().WaitForGalleryThread();
  CDatabase* target = m_connection ? m_connection->GetDatabase() : nullptr;
  CGalleryImportManager importer(import->GetDatabase(), target);
  importer.SetControl(control);
  bool result = true;
  // The rows of both halves go in as one transaction, and deleted image
  // files are only removed once it is committed: a failure leaves the
  // gallery as it was.
  bool staged = target && target->BeginTrans();
  try {
    if (!importer.ImportBitmaps(replace)) {
      if (!importer.WasCancelled()) KP_LOG(4, where, "Could not import bitmaps.");
      result = false;
    }
    if (!importer.WasCancelled() && !importer.ImportButtons(replace)) {
      if (!importer.WasCancelled()) KP_LOG(4, where, "Could not import buttons.");
      result = false;
    }
  } catch (const std::exception& e) {
    KP_LOG(4, where, std::string("Import failed: ") + e.what());
    fail(std::string("the import failed (") + e.what() + ")");
    result = false;
  }
  // A replace that could not write everything keeps the old gallery rather
  // than leave it half replaced.
  if (replace && staged && result && importer.GetWriteFailures() > 0) {
    KP_LOG(4, where, "Could not write the imported gallery; it is left as it was.");
    fail("the gallery database refused some of its rows; the gallery is left as it was");
    result = false;
  }
  // The unpacked archive goes before the flush, so that it is never
  // written to disk only to be deleted.
  EndImportOperation(std::move(import));
  // The images were copied unflushed: they reach the disk, all at once,
  // before the rows that name them are committed.
  if (staged && result && !importer.FlushFiles()) {
    KP_LOG(4, where, "Could not write the imported images to disk.");
    fail("its images could not be written to disk");
    result = false;
  }
  if (staged) {
    if (result && target->CommitTrans()) {
      importer.CommitFiles();
    } else {
      if (result) {
        KP_LOG(4, where, "Could not commit the imported gallery.");
        fail("the gallery database could not store it");
      }
      target->Rollback();
      importer.RollbackFiles();
      result = false;
    }
  } else {
    // Without a transaction the rows already written stay (also when
    // cancelled), and so do their files: the gallery stays consistent.
    importer.FlushFiles();
    importer.CommitFiles();
  }
  if (importer.WasCancelled()) {
    KP_LOG(2, where, "Import cancelled.");
    out.code = IMPORT_CANCELLED;
    out.error.clear();
  } else if (result) {
    out.code = IMPORT_DONE;
    out.error.clear();
    if (control) control->percent.store(100);
  } else {
    if (out.error.empty()) fail("not all of it could be read or written");
    out.code = IMPORT_FAILED;
  }
  return out;
}

}  // namespace gallery
