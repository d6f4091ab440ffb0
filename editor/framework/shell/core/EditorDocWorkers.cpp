// The worker side: runs on the worker thread, each one run of the project
// file's pipeline (load, merge, save, legacy import, the unsaved copy), and
// the progress they report.
#include <system_error>

#include "EditorDoc.h"
#include "EditorDocShared.h"
#include "ShellStrings.h"
#include "logbrook/Logbrook.h"
#include "misc/VersionInfoReader.h"
#include "model/datamodel/DeviceElement.h"
#include "packrune/Packrune.h"

namespace fs = std::filesystem;

using editordoc::MakeParser;

namespace {

// The user's text of a failed run: its message, else its own text.
std::string ErrorText(const tagProjectError& error) {
  return error.messageId ? ShellString(error.messageId) : error.text;
}

std::string Generator() {
  CVersionInfoReader version;
  return version.GetProductName().value_or("Kelvora Plus") + " " +
         version.GetFileVersion().value_or("");
}

}  // namespace

int CEditorDoc::RunWorker(int kind, std::function<int()> body) {
  BeginWorker(kind);
  CDocWorker worker(std::move(body));
  return FinishWorker(kind, worker);
}

void CEditorDoc::BeginWorker(int kind) {
  m_kind = kind;
  m_phase = -1;
  m_workerRunning = true;
}

int CEditorDoc::FinishWorker(int kind, CDocWorker& worker) {
  IWorkerRunner* runner = m_host.GetWorkerRunner();
  int code;
  if (runner) {
    code = runner->RunWorker(*this, kind, worker);
  } else {
    worker.Resume();
    code = worker.Wait();
  }
  code = worker.Wait();
  m_phase = -1;
  m_workerRunning = false;
  return code;
}

bool CEditorDoc::WriteUnsavedCopy(const fs::path& file, const fs::path& scratch,
                                  std::string& error) {
  error.clear();
  const tagProductInfo* product = GetProductInfo();
  std::unique_ptr<CXmlParser> parser =
      MakeParser(product ? product->xmlMajor : 4, product ? product->xmlMinor : 1);
  std::string detail;
  const bool staged = CProjectFile::StageConfiguration(
      scratch, "CEditorDoc::WriteUnsavedCopy",
      [&](const fs::path& xml, std::string& why) {
        return CProjectFile::WriteXml(m_model, parser.get(), xml, false, nullptr, why);
      },
      &detail);
  bool written = false;
  if (!staged) {
    error = "The configuration could not be written: " + detail;
  } else {
    ZOvZip zip;
    written = zip.Zip(scratch, file, GetZipComment());
    if (!written) error = zip.GetLastError();
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  if (!written) KP_LOG(4, "CEditorDoc::WriteUnsavedCopy", file.string() + ": " + error);
  return written;
}

// ---------------------------------------------------------- worker bodies

tagProjectRun CEditorDoc::MakeRun() {
  tagProjectRun run;
  run.onPhase = [this](int phase) { m_phase = phase; };
  run.cancelRequested = [this] { return m_model.GetFlag(); };
  return run;
}

int CEditorDoc::DoLoad(const std::string& path, int kind) {
  CProjectSource source(path);
  return DoLoad(source, kind);
}

int CEditorDoc::DoLoad(CProjectSource& source, int kind) {
  SetError({});
  if (source.IsParsed()) SetDCT(source.GetCode());
  tagProjectError error;
  const int code = MakeProjectFile().Read(m_model, source, EProjectRead::LOAD, MakeParser,
                                          GetStagingFolder(), MakeRun(), error);
  if (code == WORKER_DONE && kind == DOCOP_IMPORT_MVF) {
    if (CDeviceElement* templ = GetSystemConfigSystemDevice()) {
      if (CDeviceElement* device = m_model.CreateDevice(true)) {
        *device = *templ;
        m_model.SetSystemDevicePtr(device);
      }
    }
  }
  SetError(code == WORKER_FAILED ? ErrorText(error) : std::string());
  return code;
}

int CEditorDoc::DoMerge(const std::string& path) {
  CProjectSource source(path);
  return DoMerge(source);
}

int CEditorDoc::DoMerge(CProjectSource& source) {
  SetError({});
  tagProjectError error;
  const int code = MakeProjectFile().Read(m_model, source, EProjectRead::MERGE, MakeParser,
                                          GetStagingFolder(), MakeRun(), error);
  if (code == WORKER_FAILED) SetError(ErrorText(error));
  return code;
}

int CEditorDoc::DoSave(const std::string& target) {
  // The save leaves the error text to its caller's own message.
  const tagProductInfo* product = GetProductInfo();
  std::unique_ptr<CXmlParser> parser =
      product ? MakeParser(product->xmlMajor, product->xmlMinor) : nullptr;
  const std::string generator = Generator();
  tagProjectRun run = MakeRun();
  // A saved project can no longer be undone. The UI thread reads the history
  // (menu texts) and the model (views, menus) while the save runs, so the
  // changes come from it: it clears the history, then prepares and compacts
  // the configuration (compaction frees what the commands point at); the
  // worker waits, and afterwards only reads the model to write it.
  run.prepareModel = [this](bool compact) {
    auto change = [this, compact] {
      if (m_history) m_history->Clear();
      m_model.PrepareSave();
      if (compact) m_model.Compact();
    };
    if (CDocWorker* worker = CDocWorker::Current())
      worker->RunOnCaller(change);
    else
      change();
  };
  tagProjectError error;
  const int code = MakeProjectFile().Save(m_model, parser.get(), target, GetStagingFolder(),
                                          generator.c_str(), true, run, error,
                                          !m_emptyStagingAfterSave);
  // The message names the file and the system's reason.
  if (code == WORKER_FAILED) {
    std::string reason = error.Describe();
    const std::string lead = "The project could not be written: ";
    if (reason.rfind(lead, 0) == 0) reason.erase(0, lead.size());
    // The advice to choose another folder only where the folder is the cause.
    SetError(ShellFormat2(error.atTarget ? IDS_SAVE_FAILED_REASON : IDS_SAVE_FAILED_CAUSE, target,
                          reason));
  }
  return code;
}

int CEditorDoc::DoImport(const std::string& path) {
  SetError({});
  // Preparing the staging folder would delete the file before it is read.
  if (CProjectFile::IsInside(path, GetStagingFolder())) {
    KP_LOG(4, "CEditorDoc::DoImport", "The file lies in the DATA folder: " + path);
    SetError(
        "This file cannot be imported from the editor's work folder, which the editor "
        "empties: move it elsewhere first.");
    return WORKER_FAILED;
  }
  tagProjectError error;
  const int code = MakeProjectFile().ImportLegacy(
      m_model,
      [this, &path](const fs::path& xml, std::string& why) {
        // The translator's text stays as it is; its reason goes to the
        // message log, and the user's message names it on a line of its own.
        std::string reason;
        if (m_communicator.ConvertQvfToXml(path, xml.string(), GetModelName(), why, &reason))
          return true;
        if (!reason.empty()) {
          KP_LOG(4, "CEditorDoc::DoImport", why + ": " + reason);
          why += "\n" + reason;
        }
        return false;
      },
      MakeParser, GetStagingFolder(), MakeRun(), error);
  SetError(code == WORKER_FAILED ? ErrorText(error) : std::string());
  return code;
}

// ----------------------------------------------------------------- progress

void CEditorDoc::GetProgress(int& percent, std::string& text) const {
  percent = 0;
  text.clear();
  int model = 0;
  std::string modelText;
  m_model.GetStatus(model, modelText);
  const int kind = m_kind.load();
  const int phase = m_phase.load();
  switch (kind) {
    case DOCOP_LOAD:
    case DOCOP_IMPORT_MVF:
    case DOCOP_MERGE:
      if (phase == PHASE_UNZIP) {
        percent = 20;
        text = ShellString(IDS_PROGRESS_UNPACKING);
      } else if (phase == PHASE_BUILD) {
        percent = model * 80 / 100 + 20;
        text = modelText;
      }
      break;
    case DOCOP_SAVE:
      if (phase == PHASE_ZIP) {
        percent = 95;
        text = ShellString(IDS_PROGRESS_ZIPPING);
      } else if (phase == PHASE_WRITE_XML) {
        percent = model * 90 / 100;
        text = modelText;
      }
      break;
    case DOCOP_DOWNLOAD:
    case DOCOP_PACKAGE:
    case DOCOP_REVERT:
      if (phase == PHASE_WRITE_XML && kind != DOCOP_REVERT) {
        percent = model;
        text = modelText;
      } else if (phase == PHASE_CONVERT && kind != DOCOP_REVERT) {
        percent = static_cast<int>(m_communicator.GetCFConversionProgress());
        text = ShellString(IDS_PROGRESS_CONVERTING);
      } else if (phase == PHASE_TRANSFER && kind != DOCOP_PACKAGE) {
        percent = static_cast<int>(m_communicator.GetTransferProgress());
        text = m_communicator.GetProgressText();
        if (text.empty()) {
          text = ShellString(IDS_TRANSFER_DONE);
          if (kind == DOCOP_DOWNLOAD) percent = 100;
        }
      }
      break;
    case DOCOP_IMPORT_LEGACY:
      if (phase == PHASE_CONVERT_LEGACY) {
        percent = static_cast<int>(m_communicator.GetQvfConversionProgress()) * 20 / 100;
        text = ShellString(IDS_PROGRESS_LEGACY);
      } else if (phase == PHASE_BUILD) {
        percent = model * 80 / 100 + 20;
        text = modelText;
      }
      break;
    default:
      break;
  }
}

bool CEditorDoc::CanCancel() const {
  const int kind = m_kind.load();
  return m_phase.load() == PHASE_BUILD &&
         (kind == DOCOP_LOAD || kind == DOCOP_IMPORT_MVF || kind == DOCOP_IMPORT_LEGACY);
}

void CEditorDoc::CancelOperation() {
  if (CanCancel()) m_model.RequestCancel();
}
