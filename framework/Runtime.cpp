// The run time: the platform application, started on the platform chosen
// (framework/PlatformChoice.cpp) and with no bus of its own, the event
// filter that follows the pointer and catches menu shortcuts, the guarded
// entry into program code, quitting in order (also on SIGTERM, SIGINT and
// SIGHUP, and when another program destroys a window), the end of the run
// on a lost display, and the exit status.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>  // program_invocation_short_name
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/Application.h"
#include "framework/PlatformChoicePrivate.h"
#include "framework/RuntimePrivate.h"
#include "framework/Window.h"
#include "framework/WidgetsPrivate.h"

namespace fw {

namespace {

// Nothing here is destroyed by a static destructor: a library may end the
// process with exit() from inside the event loop, and the platform's objects
// must not be taken down under it. RuntimeExit releases them in order.
struct RuntimeState {
  QApplication* app = nullptr;
  QTranslator* qtTexts = nullptr;
  int argc = 0;
  QPointF lastGlobalMouse;
  bool buttonsDown = false;
  int exitStatus = 0;
  bool quitting = false;
  bool loopRunning = false;
  bool quitRequested = false;
  int waitCursorDisabled = 0;
  bool waitCursorShown = false;
  bool closeRaised = false;
  int signalPipe[2] = {-1, -1};
  QSocketNotifier* signalNotifier = nullptr;
  QAbstractNativeEventFilter* windowFilter = nullptr;
  QtMessageHandler platformMessages = nullptr;
};

RuntimeState& State() {
  static RuntimeState s;
  return s;
}

// Follows the pointer and the buttons for every window, and turns Ctrl key
// presses into menu commands before any widget sees them.
class FrameworkFilter : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        State().lastGlobalMouse = me->globalPosition();
        State().buttonsDown = me->buttons() != Qt::NoButton;
        break;
      }
      case QEvent::Enter: {
        auto* ee = static_cast<QEnterEvent*>(e);
        State().lastGlobalMouse = ee->globalPosition();
        break;
      }
      case QEvent::KeyPress: {
        if (!obj->isWidgetType()) break;
        auto* ke = static_cast<QKeyEvent*>(e);
        if (runtime::HandleShortcut(ke->key(), static_cast<int>(ke->modifiers()))) return true;
        break;
      }
      default: break;
    }
    return QObject::eventFilter(obj, e);
  }
};

// The program's name as it was started, for the lines on standard error.
std::string ProgramName() {
  if (program_invocation_short_name != nullptr && program_invocation_short_name[0] != '\0')
    return program_invocation_short_name;
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "program";
  path[n] = '\0';
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// True when the command line names the platform: the platform then decides
// for itself what it needs.
bool PlatformGivenByArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] != nullptr && (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0))
      return true;
  return false;
}

// The platform uses the session bus for what it offers through it (a global
// menu bar, accessibility). Where the session names no bus, the bus library
// would start one of its own that outlives the game (and that connects to
// the X server first, however long it takes to answer); the platform is
// given an address that no library opens instead, and so finds no bus. The
// game's menu bars belong to its windows: the platform is not even asked
// for a global one.
void OpenNoBusOfOurOwn() {
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && address[0] != '\0') return;
  // The session's bus where the bus library looks for it without an address.
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  struct stat bus {};
  if (runtimeDir != nullptr && runtimeDir[0] != '\0' &&
      stat((std::string(runtimeDir) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode))
    return;
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

bool OnMainThread() {
  return QCoreApplication::instance() != nullptr &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

// True once the connection to the X server has failed for good.
bool DisplayConnectionBroken() {
  if (qGuiApp == nullptr) return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr && x11->connection() != nullptr && xcb_connection_has_error(x11->connection()) != 0;
}

// Ends the run on a lost display, the last thing the run time does.
[[noreturn]] void ReportLostDisplayAndExit() {
  std::fprintf(stderr, "%s: lost the connection to the display\n", ProgramName().c_str());
  std::fflush(nullptr);
  std::_Exit(1);
}

// The display has gone (its server died, the session ended, or the server
// dropped this client): no window can close in order any more, so only the
// application's Close event runs, and the process ends with status 1.
void EndOnLostDisplay() {
  static bool ending = false;
  if (ending) return;
  ending = true;
  RuntimeState& s = State();
  s.quitting = true;
  Ref<Application> app = GetAppObject();
  if (app && app->IsOpened() && !s.closeRaised) {
    s.closeRaised = true;
    CallProgram([&] { app->Event_Close(); });
  }
  ReportLostDisplayAndExit();
}

// A loss met on one of the platform's own threads is ended on the main
// thread, where the program's code runs. The platform ends the process as
// soon as its thread returns from the warning, so that thread waits for
// good; once the main thread is taking the platform down (which waits for
// the platform's threads) it ends a loss reported meanwhile itself.
struct LostDisplayHandOver {
  std::mutex m;
  bool reported = false;
  bool platformGoing = false;
};

LostDisplayHandOver& HandOver() {
  static auto* h = new LostDisplayHandOver;
  return *h;
}

[[noreturn]] void EndOnLostDisplayFromPlatformThread() {
  LostDisplayHandOver& h = HandOver();
  {
    std::lock_guard<std::mutex> lock(h.m);
    // The Close event has run on the way out by now.
    if (h.platformGoing) ReportLostDisplayAndExit();
    h.reported = true;
    QMetaObject::invokeMethod(
        qApp, [] { EndOnLostDisplay(); }, Qt::QueuedConnection);
  }
  for (;;) pause();
}

// Called on the main thread once the platform has started.
void AcceptLostDisplayReports() {
  LostDisplayHandOver& h = HandOver();
  std::lock_guard<std::mutex> lock(h.m);
  h.platformGoing = false;
  h.reported = false;
}

// Called on the main thread before the platform goes.
void EndLostDisplayReportedByPlatformThread() {
  LostDisplayHandOver& h = HandOver();
  std::lock_guard<std::mutex> lock(h.m);
  h.platformGoing = true;
  if (h.reported) EndOnLostDisplay();
}

// Qt's wayland client reports a connection to the compositor that is gone
// for good (the compositor died, or ended the connection on a protocol
// error) with one of these warnings, then ends the process with _exit(1),
// from whichever of its threads met the loss first.
bool WaylandConnectionLost(const QString& text) {
  return text.startsWith(QLatin1String("The Wayland connection broke")) ||
         text.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

// Qt drops a warning of a category that its logging rules switch off
// (QT_LOGGING_RULES, qtlogging.ini) before any message handler sees it, and
// the platform's word on a broken display connection, X's or Wayland's, is
// a warning of the default category. That category's warnings are kept on
// for the handler below, which passes on only those the rules let through.
std::atomic<bool> g_defaultWarningsShown{true};
QLoggingCategory::CategoryFilter g_rulesFilter = nullptr;

bool IsDefaultCategory(const char* name) { return name != nullptr && std::strcmp(name, "default") == 0; }

void KeepDefaultWarnings(QLoggingCategory* category) {
  if (g_rulesFilter != nullptr) g_rulesFilter(category);
  if (!IsDefaultCategory(category->categoryName())) return;
  g_defaultWarningsShown = category->isWarningEnabled();
  category->setEnabled(QtWarningMsg, true);
}

void KeepPlatformWarnings() {
  // The filter in place (the rules') is taken out first, so that the new
  // one, applied at once to every category, already passes through it.
  g_rulesFilter = QLoggingCategory::installFilter(nullptr);
  QLoggingCategory::installFilter(KeepDefaultWarnings);
}

void RestoreLoggingRules() {
  if (g_rulesFilter == nullptr) return;
  QLoggingCategory::installFilter(g_rulesFilter);
  g_rulesFilter = nullptr;
}

// The platform reports a broken display connection with a warning and then
// ends the process, from inside the event loop or from a thread of its own;
// the run ends here instead, while everything is still in place.
void OnPlatformMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg) {
    const bool mainThread = OnMainThread();
    if (mainThread && (DisplayConnectionBroken() || WaylandConnectionLost(text))) EndOnLostDisplay();
    if (!mainThread && WaylandConnectionLost(text)) EndOnLostDisplayFromPlatformThread();
  }
  if (type == QtWarningMsg && IsDefaultCategory(context.category) && !g_defaultWarningsShown) return;
  if (State().platformMessages != nullptr) State().platformMessages(type, context, text);
}

// A window destroyed by another program (a window tool, a session manager)
// is treated as a click in its close box.
class WindowDestroyedFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (dynamic_cast<TopWidget*>(w) == nullptr || static_cast<xcb_window_t>(w->internalWinId()) != gone)
        continue;
      // After the platform has finished with the event; not at all once the
      // widget has gone.
      QTimer::singleShot(0, w, [w] { w->close(); });
    }
    return false;
  }
};

void OnSignal(int) {
  const int savedErrno = errno;  // the code it interrupted may be about to read it
  const char byte = 1;
  if (State().signalPipe[1] >= 0) {
    [[maybe_unused]] ssize_t n = write(State().signalPipe[1], &byte, 1);
  }
  errno = savedErrno;
}

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Until the event loop runs nothing of the player's exists to save: a quit
// signal then ends the process at once by its default action, also where
// the parent left it ignored or blocked, and also while the start waits
// for a display.
void EndAtOnceOnQuitSignals() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigset_t quit;
  sigemptyset(&quit);
  for (int sig : kQuitSignals) {
    sigaction(sig, &sa, nullptr);
    sigaddset(&quit, sig);
  }
  pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
}

// Once the event loop runs, SIGTERM, SIGINT and SIGHUP (a desktop logout)
// quit through the usual orderly path, from the loop.
void QuitInOrderOnQuitSignals() {
  RuntimeState& s = State();
  if (s.signalPipe[0] < 0 && pipe2(s.signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  if (s.signalNotifier == nullptr) {
    s.signalNotifier = new QSocketNotifier(s.signalPipe[0], QSocketNotifier::Read);
    QObject::connect(s.signalNotifier, &QSocketNotifier::activated, [] {
      char buf[16];
      while (read(State().signalPipe[0], buf, sizeof buf) > 0) {
      }
      CallProgram([] {
        if (Ref<Application> app = GetAppObject())
          app->Quit();
        else
          QCoreApplication::exit(State().exitStatus);
      });
    });
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : kQuitSignals) sigaction(sig, &sa, nullptr);
}

void EndEventLoop() {
  State().quitRequested = true;
  if (State().loopRunning) QCoreApplication::exit(State().exitStatus);
}

void ShowWaitCursor() {
  RuntimeState& s = State();
  if (s.waitCursorShown || s.waitCursorDisabled > 0 || !s.app) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  s.waitCursorShown = true;
}

void HideWaitCursor() {
  RuntimeState& s = State();
  if (!s.waitCursorShown) return;
  QApplication::restoreOverrideCursor();
  s.waitCursorShown = false;
}

}  // namespace

namespace runtime {
QPointF LastGlobalMouse() { return State().lastGlobalMouse; }
bool ButtonsDown() { return State().buttonsDown; }
}  // namespace runtime

bool System::MouseDown() { return State().buttonsDown; }

void RuntimeInit(int argc, char** argv) {
  RuntimeState& s = State();
  if (s.app) return;
  EndAtOnceOnQuitSignals();
  std::string platform;
  if (!PlatformGivenByArguments(argc, argv)) {
    const platform::Choice choice = platform::ChoosePlatform(platform::ProcessEnvironment(),
                                                             platform::SystemProbes());
    if (!choice.missing.empty()) {
      std::fprintf(stderr, "%s: cannot open a display: %s; set DISPLAY or WAYLAND_DISPLAY\n",
                   ProgramName().c_str(), choice.missing.c_str());
      std::exit(1);
    }
    platform = choice.platform;
  }
  s.argc = argc;
  // The platform chosen is named to the platform for its start only; the
  // environment is then as the program found it.
  const char* given = std::getenv("QT_QPA_PLATFORM");
  const std::optional<std::string> requested = given != nullptr ? std::optional<std::string>(given) : std::nullopt;
  const bool rename = !platform.empty() && platform != requested.value_or("");
  if (rename) setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  OpenNoBusOfOurOwn();
  s.app = new QApplication(s.argc, argv);
  if (rename) {
    if (requested)
      setenv("QT_QPA_PLATFORM", requested->c_str(), 1);
    else
      unsetenv("QT_QPA_PLATFORM");
  }
  s.app->setQuitOnLastWindowClosed(false);
  static FrameworkFilter filter;
  s.app->installEventFilter(&filter);
  s.windowFilter = new WindowDestroyedFilter;
  s.app->installNativeEventFilter(s.windowFilter);
  AcceptLostDisplayReports();
  s.platformMessages = qInstallMessageHandler(OnPlatformMessage);
  KeepPlatformWarnings();
  // The platform's own texts (the text controls' context menus) in the
  // user's language, where the platform has a translation for it.
  s.qtTexts = new QTranslator;
  if (s.qtTexts->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    s.app->installTranslator(s.qtTexts);
  // A right-to-left translation would mirror the whole layout; the order of
  // menus, tabs and scroll bars is the interface's own, in every language.
  // Set explicitly, the direction stays through later language changes.
  s.app->setLayoutDirection(Qt::LeftToRight);
  s.exitStatus = 0;
}

void RunFrameworkInitialization(const std::function<void()>& startup) {
  ShowWaitCursor();
  if (startup) startup();
}

namespace runtime {
void SetExitStatus(int status) { State().exitStatus = status; }

void OpenApplication() {
  RuntimeState& s = State();
  if (Ref<Application> app = GetAppObject()) {
    app->OpenOnce();
    // Windows made during start-up open now, in the order they were made.
    std::vector<Ref<Window>> pending;
    for (int32_t i = WindowCount() - 1; i >= 0; --i) pending.push_back(WindowAt(i));
    for (const auto& w : pending) w->OpenControlsAndWindow();
    if (app->AutoQuit() && WindowCount() == 0 && !s.quitting) app->Quit();
  }
  HideWaitCursor();
}
}  // namespace runtime

void RuntimeRun() {
  RuntimeState& s = State();
  runtime::OpenApplication();
  if (s.quitRequested) return;
  QuitInOrderOnQuitSignals();
  s.loopRunning = true;
  QApplication::exec();
  s.loopRunning = false;
}

int RuntimeExit() {
  RuntimeState& s = State();
  // The application object goes last, and is no longer told of windows
  // that close now.
  Ref<Application> app = GetAppObject();
  RuntimeRegisterAppObject(nullptr);
  runtime::ReleaseClosedWindows();
  // Whatever is still open goes before the platform does.
  while (WindowCount() > 0) runtime::CloseWindow(WindowAt(0));
  runtime::ReleaseClosedWindows();
  ShutDownThreads();
  app = nullptr;
  delete s.signalNotifier;
  s.signalNotifier = nullptr;
  const int status = s.exitStatus;
  if (s.app) {
    // A sound thread that did not end in time is left behind with what it
    // runs on: everything of the program is released by now, and the
    // process ends here.
    if (!ShutDownSound()) {
      std::fflush(nullptr);
      std::_Exit(status);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets()) delete w;
    EndLostDisplayReportedByPlatformThread();
    RestoreLoggingRules();
    qInstallMessageHandler(s.platformMessages);
    s.platformMessages = nullptr;
    s.app->removeNativeEventFilter(s.windowFilter);
    delete s.windowFilter;
    s.windowFilter = nullptr;
    delete s.app;
    s.app = nullptr;
    delete s.qtTexts;
    s.qtTexts = nullptr;
  }
  s.exitStatus = 0;
  s.quitting = false;
  s.quitRequested = false;
  s.closeRaised = false;
  return status;
}

void RuntimeUnhandledException(std::exception_ptr e) {
  State().exitStatus = 1;
  try {
    std::rethrow_exception(e);
  } catch (const RuntimeException& ex) {
    std::fprintf(stderr, "%s: unhandled %s: %s\n", ProgramName().c_str(), ex.Name(), ex.what());
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "%s: unhandled %s: %s\n", ProgramName().c_str(), typeid(ex).name(), ex.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unhandled exception of unknown class\n", ProgramName().c_str());
  }
  std::fflush(stderr);
}

namespace {
int g_programDepth = 0;
}  // namespace

bool runtime::InProgramCode() { return g_programDepth > 0; }

void CallProgram(const std::function<void()>& code) {
  struct Depth {
    Depth() { ++g_programDepth; }
    ~Depth() {
      if (--g_programDepth == 0) runtime::FlushHeldBack();
    }
  } depth;
  try {
    const auto& helper = runtime::ExceptionHelper();
    std::exception_ptr raised = helper ? helper(code) : (code(), nullptr);
    if (raised) std::rethrow_exception(raised);
  } catch (...) {
    RuntimeUnhandledException(std::current_exception());
    // End the run through the usual shut-down; a second fault on the way
    // out ends the event loop directly.
    if (!State().quitting) {
      try {
        if (Ref<Application> app = GetAppObject()) app->Quit();
      } catch (...) {
        RuntimeUnhandledException(std::current_exception());
      }
    }
    EndEventLoop();
  }
}

void DisableAutoWaitCursor() {
  ++State().waitCursorDisabled;
  HideWaitCursor();
}

void EnableAutoWaitCursor() {
  if (State().waitCursorDisabled > 0) --State().waitCursorDisabled;
}

void Application::Quit() {
  RuntimeState& s = State();
  if (s.quitting) return;
  s.quitting = true;
  // Held while the windows' handlers run, which may release the application.
  Ref<Application> self = SelfRef(this);
  // Every window is told the application quits; one may still refuse.
  std::vector<Ref<Window>> windows;
  for (int32_t i = 0; i < WindowCount(); ++i) windows.push_back(WindowAt(i));
  for (const auto& w : windows) {
    if (w->IsOpen() && w->Event_CancelClose(true)) {
      s.quitting = false;
      return;
    }
  }
  for (const auto& w : windows) runtime::CloseWindow(w);
  s.closeRaised = true;
  Event_Close();
  EndEventLoop();
}

}  // namespace fw
