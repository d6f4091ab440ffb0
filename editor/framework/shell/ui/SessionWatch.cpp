/*
 * Turns end signals and XSMP messages into calls of the handlers given to CSessionWatch. The C
 * callbacks carry no object of their own, so they find it through g_watch, which WatchSignals and
 * ConnectToSessionManager set. Opening a connection makes libICE call OnIceConnection, which ties
 * the socket to the GLib main loop; from then on OnIceInput reads messages and libSM calls the
 * matching callback. A save request runs from OnSaveYourself, through an optional
 * RequestInteraction and InteractDone, to SaveYourselfDone.
 */
#include "SessionWatch.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "logbrook/Logbrook.h"

namespace {

// The order matters: entry i belongs to m_signalSources[i] in both WatchSignals and
// UnwatchSignals.
constexpr int kSignals[2] = {SIGTERM, SIGHUP};

// The watch whose connection is open (one registration per editor).
CSessionWatch* g_watch = nullptr;

// The signal number travels inside the data pointer itself, so nothing has to be allocated or
// freed. Continuing keeps the source alive, and a repeated signal is reported again.
gboolean OnSignal(gpointer data) {
  const int signal = static_cast<int>(reinterpret_cast<intptr_t>(data));
  if (g_watch && g_watch->Handlers().onEndSignal) g_watch->Handlers().onEndSignal(signal);
  return G_SOURCE_CONTINUE;
}

// A session manager that goes away must not end the editor (libICE's own
// handler exits the program).
void OnIceIoError(IceConn) {}
void OnIceError(IceConn, Bool, int, unsigned long, int, int, IcePointer) {}
void OnSmcError(SmcConn, Bool, int, unsigned long, int, int, SmPointer) {}

// Input is processed before the hang-up test, so a message that arrives together with the hang-up
// can still reach its callback. OnConnectionLost closes the connection, so ice must not be used
// after that call.
gboolean OnIceInput(GIOChannel*, GIOCondition condition, gpointer data) {
  auto* ice = static_cast<IceConn>(data);
  const IceProcessMessagesStatus status = IceProcessMessages(ice, nullptr, nullptr);
  if (status == IceProcessMessagesIOError || (condition & (G_IO_HUP | G_IO_ERR))) {
    if (g_watch) g_watch->OnConnectionLost();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

// libICE calls this both when a connection opens and when it closes. The GLib source id is kept in
// watchData between the two calls, so that closing removes exactly the source that opening added.
void OnIceConnection(IceConn ice, IcePointer, Bool opening, IcePointer* watchData) {
  if (!opening) {
    if (const guint id = GPOINTER_TO_UINT(*watchData)) g_source_remove(id);
    *watchData = nullptr;
    return;
  }
  const int fd = IceConnectionNumber(ice);
  // Programs the editor starts do not inherit the connection.
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  GIOChannel* channel = g_io_channel_unix_new(fd);
  const guint id = g_io_add_watch(channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                  OnIceInput, ice);
  // The watch holds its own reference to the channel. Dropping ours does not close the descriptor,
  // which still belongs to libICE.
  g_io_channel_unref(channel);
  *watchData = GUINT_TO_POINTER(id);
}

// Only the shutdown flag and the interaction style are passed on; the save type and the fast flag
// are dropped.
void OnSaveYourself(SmcConn, SmPointer, int, Bool shutdown, int interactStyle, Bool) {
  if (g_watch && g_watch->Handlers().onSaveYourself)
    g_watch->Handlers().onSaveYourself(shutdown != 0, interactStyle);
}
void OnDie(SmcConn, SmPointer) {
  if (g_watch && g_watch->Handlers().onDie) g_watch->Handlers().onDie();
}
void OnSaveComplete(SmcConn, SmPointer) {}
void OnShutdownCancelled(SmcConn, SmPointer) {
  if (g_watch && g_watch->Handlers().onShutdownCancelled) g_watch->Handlers().onShutdownCancelled();
}
void OnInteract(SmcConn, SmPointer) {
  if (g_watch && g_watch->Handlers().onInteract) g_watch->Handlers().onInteract();
}

// One property of a text or a list of texts.
struct CProperty {
  std::string name, type;
  std::vector<std::string> values;
  std::vector<SmPropValue> parts;
  SmProp prop{};
  // Fills prop with pointers into this object's own strings and vectors. The result is valid only
  // while the object stays in place and unchanged, and calling it again rebuilds parts from
  // values.
  SmProp* Make() {
    parts.clear();
    for (std::string& v : values)
      parts.push_back({static_cast<int>(v.size()), static_cast<SmPointer>(v.data())});
    prop.name = name.data();
    prop.type = type.data();
    prop.num_vals = static_cast<int>(parts.size());
    prop.vals = parts.data();
    return &prop;
  }
};

}  // namespace

CSessionWatch::CSessionWatch(tagHandlers handlers) : m_handlers(std::move(handlers)) {}

// g_watch is cleared only if it still points here, so destroying an older watch does not cut off a
// newer one.
CSessionWatch::~CSessionWatch() {
  UnwatchSignals();
  Disconnect();
  if (g_watch == this) g_watch = nullptr;
}

// Entries that already have a source are skipped, so a second call does not report a signal twice.
void CSessionWatch::WatchSignals() {
  g_watch = this;
  for (int i = 0; i < 2; ++i)
    if (!m_signalSources[i])
      m_signalSources[i] = g_unix_signal_add(kSignals[i], OnSignal,
                                             reinterpret_cast<gpointer>(intptr_t{kSignals[i]}));
}

void CSessionWatch::UnwatchSignals() {
  for (int i = 0; i < 2; ++i) {
    if (!m_signalSources[i]) continue;
    g_source_remove(m_signalSources[i]);
    // A zero id marks the entry as free: WatchSignals can install it again, and another
    // UnwatchSignals passes over it. A signal that was not watched keeps its current action.
    m_signalSources[i] = 0;
    ::signal(kSignals[i], SIG_DFL);
  }
}

bool CSessionWatch::ConnectToSessionManager(const std::string& program, std::string& why) {
  why.clear();
  const char* manager = std::getenv("SESSION_MANAGER");
  if (!manager || !*manager) {
    why = "no session manager (SESSION_MANAGER is not set)";
    return false;
  }
  // Set before the connection opens, so that callbacks arriving from then on find their object.
  g_watch = this;
  // The error handlers and the connection watch apply to the whole process. Adding the watch again
  // on a reconnect would give one socket two GLib sources.
  static bool watching = false;
  if (!watching) {
    IceSetIOErrorHandler(OnIceIoError);
    IceSetErrorHandler(OnIceError);
    SmcSetErrorHandler(OnSmcError);
    IceAddConnectionWatch(OnIceConnection, nullptr);
    watching = true;
  }
  // Each bit in the mask passed to SmcOpenConnection needs its callback filled in here; add or
  // remove the two together.
  SmcCallbacks callbacks{};
  callbacks.save_yourself.callback = OnSaveYourself;
  callbacks.die.callback = OnDie;
  callbacks.save_complete.callback = OnSaveComplete;
  callbacks.shutdown_cancelled.callback = OnShutdownCancelled;
  char error[256] = {};
  char* id = nullptr;
  SmcConn connection = SmcOpenConnection(nullptr, nullptr, SmProtoMajor, SmProtoMinor,
                                         SmcSaveYourselfProcMask | SmcDieProcMask |
                                             SmcSaveCompleteProcMask | SmcShutdownCancelledProcMask,
                                         &callbacks, nullptr, &id, sizeof error - 1, error);
  if (!connection) {
    why = error[0] ? error : "the session manager could not be reached";
    return false;
  }
  // The id was allocated by libSM for the caller, so it is copied into m_clientId and then freed.
  m_connection = connection;
  m_clientId = id ? id : "";
  std::free(id);

  // What the manager needs to know of a client. The editor restores no
  // session of its own: it is never started again by the manager.
  const passwd* user = ::getpwuid(::getuid());
  CProperty props[5];
  props[0] = {SmProgram, SmARRAY8, {program}, {}, {}};
  props[1] = {SmUserID, SmARRAY8, {user && user->pw_name ? user->pw_name : ""}, {}, {}};
  props[2] = {SmRestartCommand, SmLISTofARRAY8, {program}, {}, {}};
  props[3] = {SmCloneCommand, SmLISTofARRAY8, {program}, {}, {}};
  // A CARD8 value is a single byte, hence a string of length one that holds the number itself and
  // not its digits.
  props[4] = {
      SmRestartStyleHint, SmCARD8, {std::string(1, static_cast<char>(SmRestartNever))}, {}, {}};
  SmProp* list[5];
  // Make runs only once the properties sit in their final array slots. A short string stores its
  // characters inside itself, so moving it after Make would leave prop pointing at the old place.
  for (int i = 0; i < 5; ++i) list[i] = props[i].Make();
  SmcSetProperties(connection, 5, list);
  return true;
}

// True means that the request went out, not that the user may be asked yet. That turn comes later
// through OnInteract, and InteractDone gives it back.
bool CSessionWatch::RequestInteraction() {
  if (!m_connection) return false;
  return SmcInteractRequest(static_cast<SmcConn>(m_connection), SmDialogNormal, OnInteract,
                            nullptr) != 0;
}

void CSessionWatch::InteractDone(bool cancelShutdown) {
  if (m_connection) SmcInteractDone(static_cast<SmcConn>(m_connection), cancelShutdown);
}

void CSessionWatch::SaveYourselfDone(bool success) {
  if (!m_connection) return;
  SmcSaveYourselfDone(static_cast<SmcConn>(m_connection), success);
  // The manager waits for this answer, so nothing may linger in the output buffer.
  IceFlush(SmcGetIceConnection(static_cast<SmcConn>(m_connection)));
}

void CSessionWatch::Disconnect() {
  if (!m_connection) return;
  SmcConn connection = static_cast<SmcConn>(m_connection);
  // Cleared before closing, so that a call made while the connection closes already sees none and
  // cannot close it twice.
  m_connection = nullptr;
  SmcCloseConnection(connection, 0, nullptr);
}

void CSessionWatch::OnConnectionLost() {
  KP_LOG(2, "CEditorApp::SessionManager", "The session manager's connection was lost");
  Disconnect();
}
