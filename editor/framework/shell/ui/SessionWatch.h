// What tells the editor that the user's session ends: the X session
// manager (XSMP, through libSM and libICE, registered at start-up when the
// desktop runs one) and the signals SIGTERM and SIGHUP. Everything arrives
// on the UI thread: the signals through the main loop's own signal source
// (the handler itself only wakes the loop), the session manager's messages
// through a watch on its connection.
#pragma once

#include <functional>
#include <string>

class CSessionWatch {
 public:
  struct tagHandlers {
    // A signal that ends the editor (SIGTERM or SIGHUP).
    std::function<void(int signal)> onEndSignal;
    // The session manager asks the editor to save: at the end of the
    // session (shutdown) or for a checkpoint; interactStyle as in
    // enumInteractStyle. Answered with SaveYourselfDone.
    std::function<void(bool shutdown, int interactStyle)> onSaveYourself;
    // The user's turn that RequestInteraction asked for.
    std::function<void()> onInteract;
    // The session ends now: the editor goes.
    std::function<void()> onDie;
    // The end of the session was called off.
    std::function<void()> onShutdownCancelled;
  };

  explicit CSessionWatch(tagHandlers handlers);
  ~CSessionWatch();  // says goodbye to the session manager, stops watching
  CSessionWatch(const CSessionWatch&) = delete;
  CSessionWatch& operator=(const CSessionWatch&) = delete;

  // Watches SIGTERM and SIGHUP from now on.
  void WatchSignals();
  // Stops watching the signals; they act as the system's default again.
  void UnwatchSignals();
  // Registers with the session manager that SESSION_MANAGER names; false
  // (with the reason) when there is none or it cannot be reached.
  bool ConnectToSessionManager(const std::string& program, std::string& why);
  bool IsConnected() const { return m_connection != nullptr; }
  // The client id the session manager gave.
  const std::string& GetClientId() const { return m_clientId; }

  // Answers of a save request.
  bool RequestInteraction();
  void InteractDone(bool cancelShutdown);
  void SaveYourselfDone(bool success);
  // Ends the registration (also when the session manager went away).
  void Disconnect();

  // For the C callbacks of the libraries only.
  const tagHandlers& Handlers() const { return m_handlers; }
  void OnConnectionLost();

 private:
  tagHandlers m_handlers;
  void* m_connection = nullptr;  // SmcConn
  std::string m_clientId;
  unsigned m_signalSources[2] = {0, 0};
};
