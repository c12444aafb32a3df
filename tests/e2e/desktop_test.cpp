// What a desktop may do to the running game: take its display away, start
// it without one, destroy its windows from another program, install it
// under a folder name that is not UTF-8, or give it a sound server that
// never answers. The game must neither crash nor hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/Screen.h"
#include "tests/support/SoundServer.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kSolved = "0 1 2 / 3 4 5 / 6 7 8";

#define START_GAME(name, ...)                                            \
  e2e::GameScreen name{__VA_ARGS__};                                     \
  if (!name.display().Ok()) GTEST_SKIP() << "no virtual display (Xvfb)"; \
  ASSERT_TRUE(name.Ok()) << name.process().Log()

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A server that takes every connection on a unix socket and never answers
// on it (a sound server, an X server). A path that begins with '\0' lies in
// the abstract namespace.
class SilentServer {
 public:
  explicit SilentServer(const std::string& socketPath) : path_(socketPath) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const size_t length = std::min(path_.size(), sizeof addr.sun_path - 1);
    std::memcpy(addr.sun_path, path_.data(), length);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
    ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) == 0 && listen(fd_, 16) == 0;
    if (!ok_) return;
    thread_ = std::thread([this] {
      while (!stop_) {
        std::vector<pollfd> fds{{fd_, POLLIN, 0}};
        for (int c : clients_) fds.push_back({c, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 50) <= 0) continue;
        // What a client sends is read, and never answered.
        for (size_t i = 1; i < fds.size(); ++i) {
          char buf[4096];
          const ssize_t n = (fds[i].revents & POLLIN) != 0 ? read(fds[i].fd, buf, sizeof buf) : 0;
          if (n > 0) received_ += static_cast<int>(n);
        }
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        clients_.push_back(client);
        ++accepted_;
      }
    });
  }
  ~SilentServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int c : clients_) close(c);
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return ok_; }
  std::string Address() const { return "unix:" + path_; }
  int Accepted() const { return accepted_; }
  // Bytes the clients have sent: a client that has sent its request waits
  // for the answer.
  int Received() const { return received_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::atomic<int> received_{0};
  std::vector<int> clients_;
  std::thread thread_;
};

// An X display whose server takes the connection and never answers, as a
// hung server or a stale forwarded socket does: a silent server on the
// display's abstract socket, which the client library tries first, under a
// number that a lock file keeps from every other X server.
class SilentDisplay {
 public:
  SilentDisplay() {
    for (int n = 200; n < 1000 && !server_; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
      if (fd < 0) continue;
      char pid[16];
      const int length = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
      const bool written = write(fd, pid, static_cast<size_t>(length)) == length;
      close(fd);
      auto server = std::make_unique<SilentServer>(std::string(1, '\0') + "/tmp/.X11-unix/X" + std::to_string(n));
      if (!written || !server->Ok()) {
        unlink(lock.c_str());
        continue;
      }
      lock_ = lock;
      name_ = ":" + std::to_string(n);
      server_ = std::move(server);
    }
  }
  ~SilentDisplay() {
    server_.reset();
    if (!lock_.empty()) unlink(lock_.c_str());
  }
  bool Ok() const { return server_ != nullptr; }
  const std::string& Name() const { return name_; }
  int Accepted() const { return server_ ? server_->Accepted() : 0; }
  int Received() const { return server_ ? server_->Received() : 0; }

 private:
  std::string lock_, name_;
  std::unique_ptr<SilentServer> server_;
};

// The game with that display and nothing else of a desktop.
std::unique_ptr<e2e::GameRun> StartOn(const testsupport::TempDir& home, const std::string& display,
                                      const std::string& platform = "") {
  return std::make_unique<e2e::GameRun>(
      home.File("config"),
      std::map<std::string, std::string>{
          {"QT_QPA_PLATFORM", platform}, {"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}, {"TMPDIR", home.path()}});
}

// Qt's X platform plugin as installed here, and the fixture that only
// describes itself as Qt's wayland plugin.
const std::string kXcbPlugin = QT_PLATFORM_PLUGINS "/libqxcb.so";
const std::string kWaylandFixture = WAYLAND_PLATFORM_FIXTURE;

// The game installed in `folder` with a qt.conf that gives it a plugin
// folder of its own, holding only these platform plugins: the game on a
// machine where Qt's other platform plugins are not installed, whatever
// this one has.
std::string InstallWithPlatformPlugins(const std::string& folder, const std::vector<std::string>& plugins) {
  const std::string binary = e2e::InstallGame(folder);
  fs::create_directories(folder + "/plugins/platforms");
  for (const std::string& plugin : plugins)
    fs::create_symlink(plugin, folder + "/plugins/platforms/" + fs::path(plugin).filename().string());
  testsupport::WriteFile(folder + "/qt.conf", "[Paths]\nPlugins=plugins\n");
  return binary;
}

const std::string kSetADisplay = "; set DISPLAY or WAYLAND_DISPLAY\n";

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The X server dies under the running game, or drops the game's connection
// (as a window tool's kill does): the settings chosen are saved, and the
// game ends at once with one line that says why and a failing status, not
// with a crash. So it is with Qt's logging switched off, in the environment
// or in a qtlogging.ini, which silences the platform's own warning about it.
struct LostDisplayCase {
  const char* name;
  bool serverDies;    // or the server drops the game
  const char* rules;  // QT_LOGGING_RULES
  const char* ini;    // a qtlogging.ini
};

void PrintTo(const LostDisplayCase& c, std::ostream* os) { *os << c.name; }

class LostDisplay : public ::testing::TestWithParam<LostDisplayCase> {};

TEST_P(LostDisplay, SavesTheSettingsAndEndsWithOneLineAndStatusOne) {
  const LostDisplayCase& c = GetParam();
  testsupport::TempDir config;  // a system-wide configuration folder
  std::map<std::string, std::string> env{{"QT_LOGGING_RULES", c.rules}};
  if (c.ini[0] != '\0') {
    fs::create_directories(config.File("QtProject"));
    testsupport::WriteFile(config.File("QtProject/qtlogging.ini"), c.ini);
    env["XDG_CONFIG_DIRS"] = config.path();
  }
  START_GAME(g, env);
  g.Key("ctrl+2");  // the flower: the record changes in memory
  ASSERT_TRUE(g.WaitForBoard(kSolved, 2));
  if (c.serverDies)
    g.display().KillServer();
  else
    g.display().Xdotool("windowkill " + g.Window());
  const int status = g.process().Wait(10000);
  const std::string log = g.process().Log();
  EXPECT_EQ(status, 1) << log;  // neither still running (-1) nor ended by a signal (128 + n)
  EXPECT_EQ(Count(log, "pandrisk: lost the connection to the display\n"), 1u) << log;
  EXPECT_EQ(testsupport::ReadFile(g.PrefsFile()), "0012");
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, LostDisplay,
    ::testing::Values(LostDisplayCase{"ServerDies", true, "", ""}, LostDisplayCase{"ClientKilled", false, "", ""},
                      LostDisplayCase{"ServerDiesAllLoggingOff", true, "*=false", ""},
                      LostDisplayCase{"ClientKilledAllLoggingOff", false, "*=false", ""},
                      LostDisplayCase{"ServerDiesWarningsOff", true, "default.warning=false", ""},
                      LostDisplayCase{"ClientKilledWarningsOff", false, "default.warning=false", ""},
                      LostDisplayCase{"ServerDiesLoggingOffInIni", true, "", "[Rules]\n*=false\n"},
                      LostDisplayCase{"ClientKilledLoggingOffInIni", false, "", "[Rules]\n*=false\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Started with no display to be had: one line that says what is missing,
// status 1, and no settings written.
TEST(Desktop, WithoutADisplayTheGameSaysWhatIsMissingAndEndsWithStatusOne) {
  const struct {
    std::string display;
    std::string platform;  // QT_QPA_PLATFORM
    std::string line;
  } cases[] = {
      {"", "",
       "pandrisk: cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set; set DISPLAY or WAYLAND_DISPLAY\n"},
      {":9999", "",
       "pandrisk: cannot open a display: no X server answers at DISPLAY=:9999; set DISPLAY or WAYLAND_DISPLAY\n"},
      // A platform whose plugin is not installed is named.
      {"", "bogus",
       "pandrisk: cannot open a display: Qt's bogus platform plugin is not installed and neither DISPLAY nor "
       "WAYLAND_DISPLAY is set; set DISPLAY or WAYLAND_DISPLAY\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("DISPLAY=" + c.display + " QT_QPA_PLATFORM=" + c.platform);
    testsupport::TempDir home;
    auto run = StartOn(home, c.display, c.platform);
    EXPECT_EQ(run->process->Wait(10000), 1);
    EXPECT_EQ(run->process->Log(), c.line);
    EXPECT_FALSE(fs::exists(home.File("config/Pandriskの設定")));
  }
}

// A display whose server takes the connection and never answers: the start
// waits for it a few seconds, long enough for a slow remote display, then
// ends as without a display, naming the one that does not answer.
TEST(Desktop, ADisplayThatNeverAnswersEndsTheStartWithOneLineAndStatusOne) {
  SilentDisplay x;
  ASSERT_TRUE(x.Ok());
  testsupport::TempDir home;
  const auto start = std::chrono::steady_clock::now();
  auto run = StartOn(home, x.Name());
  ASSERT_TRUE(testsupport::WaitFor([&] { return x.Accepted() > 0; }, 30000)) << run->process->Log();
  const int status = run->process->Wait(60000);
  const double seconds = SecondsSince(start);
  std::printf("figures: the start gave up on a display that never answers after %.2f s\n", seconds);
  EXPECT_EQ(status, 1) << run->process->Log();  // not still running (-1)
  EXPECT_EQ(run->process->Log(), "pandrisk: cannot open a display: no X server answers at DISPLAY=" + x.Name() +
                                     "; set DISPLAY or WAYLAND_DISPLAY\n");
  EXPECT_GE(seconds, 4.0);
  EXPECT_FALSE(fs::exists(home.File("config/Pandriskの設定")));
}

// A quit signal (a plain kill, a logout) that comes before the event loop
// runs, here while the start waits for that display, ends the game at once:
// there is nothing of the player's to save yet.
class QuitSignalBeforeTheLoop : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignalBeforeTheLoop, EndsTheGameAtOnce) {
  const int sig = GetParam();
  SilentDisplay x;
  ASSERT_TRUE(x.Ok());
  testsupport::TempDir home;
  auto run = StartOn(home, x.Name());
  // The game has sent the display its request and waits for the answer.
  ASSERT_TRUE(testsupport::WaitFor([&] { return x.Received() > 0; }, 30000)) << run->process->Log();
  ASSERT_TRUE(run->process->Running()) << run->process->Log();
  const auto sent = std::chrono::steady_clock::now();
  run->process->Signal(sig);
  const int status = run->process->Wait(10000);
  const double seconds = SecondsSince(sent);
  std::printf("figures: %s before the event loop ended the game in %.3f s\n", sigabbrev_np(sig), seconds);
  // Ended by the signal: not by the display check giving up (1), nor still
  // running (-1).
  EXPECT_EQ(status, 128 + sig) << run->process->Log();
  EXPECT_LT(seconds, 3.0);
  EXPECT_EQ(run->process->Log(), "");
}

INSTANTIATE_TEST_SUITE_P(Desktop, QuitSignalBeforeTheLoop, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A socket file that nobody listens on, as a compositor that died leaves it.
void DeadSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
  close(fd);
}

// WAYLAND_DISPLAY inherited without a Wayland to be had and no DISPLAY, as
// in an ssh or console session: one line that says what is missing, status
// 1, not the platform's abort. Where a wayland plugin is installed (here the
// fixture, the only platform plugin of the game's plugin folder, or in a
// folder of QT_PLUGIN_PATH), a compositor must answer as well, within the
// same bound as a display; the line then names the compositor, which shows
// that the game found the fixture.
TEST(Desktop, WaylandThatCannotBeUsedAndNoDisplaySayWhatIsMissing) {
  testsupport::TempDir home;
  const std::string dead = home.File("wayland-dead");
  DeadSocket(dead);
  const std::string silent = home.File("wayland-silent");
  SilentServer compositor(silent);
  ASSERT_TRUE(compositor.Ok());
  const std::string without = InstallWithPlatformPlugins(home.File("without"), {});
  const std::string with = InstallWithPlatformPlugins(home.File("with"), {kWaylandFixture});
  const std::string pluginPath = home.File("qt-plugins");
  fs::create_directories(pluginPath + "/platforms");
  fs::create_symlink(kWaylandFixture, pluginPath + "/platforms/" + fs::path(kWaylandFixture).filename().string());
  enum Plugin { kNone, kInItsFolder, kOnThePluginPath };
  const struct {
    std::string socket;
    std::map<std::string, std::string> more;
    Plugin plugin;
  } cases[] = {
      {dead, {}, kNone},
      {home.File("wayland-missing"), {}, kNone},
      {dead, {{"XDG_SESSION_TYPE", "wayland"}}, kNone},
      {dead, {{"QT_QPA_PLATFORM", "wayland"}}, kNone},
      {dead, {}, kInItsFolder},
      {dead, {{"QT_QPA_PLATFORM", "wayland"}}, kInItsFolder},
      {dead, {{"QT_PLUGIN_PATH", pluginPath}}, kOnThePluginPath},
      {silent, {}, kInItsFolder},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> env{{"QT_QPA_PLATFORM", ""},       {"DISPLAY", ""},
                                           {"WAYLAND_DISPLAY", c.socket}, {"XDG_SESSION_TYPE", ""},
                                           {"QT_PLUGIN_PATH", ""},        {"QT_QPA_PLATFORM_PLUGIN_PATH", ""},
                                           {"TMPDIR", home.path()}};
    std::string trace = "WAYLAND_DISPLAY=" + c.socket + (c.plugin == kInItsFolder ? " with a wayland plugin" : "");
    for (const auto& [k, v] : c.more) {
      env[k] = v;
      trace += " " + k + "=" + v;
    }
    SCOPED_TRACE(trace);
    e2e::GameRun run(home.File("config"), env, c.plugin == kInItsFolder ? with : without);
    EXPECT_EQ(run.process->Wait(30000), 1);
    const std::string start = "pandrisk: cannot open a display: DISPLAY is not set and ";
    EXPECT_EQ(run.process->Log(),
              start +
                  (c.plugin != kNone ? "no Wayland compositor answers at WAYLAND_DISPLAY=" + c.socket
                                     : std::string("Qt's wayland platform plugin is not installed")) +
                  kSetADisplay);
  }
  EXPECT_EQ(compositor.Accepted(), 1);
}

// A silent X server and a silent compositor in a Wayland session with a
// wayland plugin installed (the fixture: the line names the compositor only
// where the game found it): each display is probed once, both at the same
// time, so the start gives up after one bound, not one per display or per
// rule.
TEST(Desktop, ASilentDisplayAndASilentCompositorEndTheStartWithinOneBound) {
  testsupport::TempDir home;
  SilentDisplay x;
  ASSERT_TRUE(x.Ok());
  const std::string binary = InstallWithPlatformPlugins(home.File("game"), {kXcbPlugin, kWaylandFixture});
  for (const char* platform : {"", "wayland"}) {
    SCOPED_TRACE(std::string("QT_QPA_PLATFORM=") + platform);
    const int xBefore = x.Accepted();
    const std::string socket = home.File(std::string("wayland-silent") + platform);
    SilentServer compositor(socket);
    ASSERT_TRUE(compositor.Ok());
    const auto start = std::chrono::steady_clock::now();
    e2e::GameRun run(home.File("config"),
                     {{"QT_QPA_PLATFORM", platform},
                      {"DISPLAY", x.Name()},
                      {"WAYLAND_DISPLAY", socket},
                      {"XDG_SESSION_TYPE", "wayland"},
                      {"QT_PLUGIN_PATH", ""},
                      {"QT_QPA_PLATFORM_PLUGIN_PATH", ""},
                      {"TMPDIR", home.path()}},
                     binary);
    const int status = run.process->Wait(60000);
    const double seconds = SecondsSince(start);
    std::printf("figures: QT_QPA_PLATFORM=%s: the start gave up on a silent display and compositor after %.2f s\n",
                platform, seconds);
    EXPECT_EQ(status, 1) << run.process->Log();
    EXPECT_EQ(run.process->Log(), "pandrisk: cannot open a display: no X server answers at DISPLAY=" + x.Name() +
                                      " and no Wayland compositor answers at WAYLAND_DISPLAY=" + socket +
                                      kSetADisplay);
    EXPECT_EQ(x.Accepted() - xBefore, 1);
    EXPECT_EQ(compositor.Accepted(), 1);
    EXPECT_GE(seconds, 4.0);  // each was given its bound
    EXPECT_LT(seconds, 8.0);  // a bound only to fail: two bounds one after the other take 10 s
  }
}

// The same beside a working DISPLAY, as on a desktop that has both, with
// Qt's wayland plugin installed here or not: the game runs on X, and
// nothing of the platform's comes on standard error. So it does where
// QT_QPA_PLATFORM names a platform whose plugin is not installed.
TEST(Desktop, APlatformThatCannotBeUsedBesideAWorkingDisplayRunsOnXSilently) {
  testsupport::TempDir app;
  const std::string xOnly = InstallWithPlatformPlugins(app.File("x-only"), {kXcbPlugin});
  const struct {
    std::map<std::string, std::string> more;
    std::string binary;
  } cases[] = {
      {{}, e2e::GameBinary()},
      {{{"XDG_SESSION_TYPE", "wayland"}}, e2e::GameBinary()},
      {{{"QT_QPA_PLATFORM", "wayland"}}, e2e::GameBinary()},
      {{}, xOnly},
      {{{"XDG_SESSION_TYPE", "wayland"}}, xOnly},
      {{{"QT_QPA_PLATFORM", "wayland"}}, xOnly},
      {{{"QT_QPA_PLATFORM", "bogus"}}, e2e::GameBinary()},
      {{{"QT_QPA_PLATFORM", "bogus;xcb"}}, e2e::GameBinary()},
  };
  for (const auto& c : cases) {
    std::string trace = "WAYLAND_DISPLAY=wayland-0";
    for (const auto& [k, v] : c.more) trace += " " + k + "=" + v;
    SCOPED_TRACE(trace + (c.binary == xOnly ? " with Qt's X plugin alone" : ""));
    // The rest of a desktop session, which would have its say otherwise: a
    // runtime folder (with the dead compositor's socket) and a sound server.
    testsupport::TempDir session;
    const std::string runtime = session.File("runtime");
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    DeadSocket(runtime + "/wayland-0");
    audiotest::SoundServer sound(session.File("sound"));
    if (!sound.Running()) GTEST_SKIP() << "no sound server: " << sound.Problem();
    std::map<std::string, std::string> env{{"QT_QPA_PLATFORM", ""},
                                           {"WAYLAND_DISPLAY", "wayland-0"},
                                           {"XDG_SESSION_TYPE", ""},
                                           {"XDG_RUNTIME_DIR", runtime},
                                           {"PULSE_SERVER", sound.Address()}};
    for (const auto& [k, v] : c.more) env[k] = v;
    START_GAME(g, env, c.binary);
    EXPECT_TRUE(g.WaitForBoard(kSolved, 0));
    g.Key("ctrl+q");
    EXPECT_EQ(g.process().Wait(10000), 0) << g.process().Log();
    EXPECT_EQ(g.process().Log(), "");
  }
}

// The processes whose environment holds `entry` ("NAME=value").
std::vector<std::string> ProcessesWith(const std::string& entry) {
  std::vector<std::string> found;
  for (const auto& proc : fs::directory_iterator("/proc")) {
    const std::string pid = proc.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string environ = testsupport::ReadFile(proc.path().string() + "/environ");
    for (size_t at = 0; at < environ.size(); at = environ.find('\0', at) + 1) {
      if (environ.compare(at, entry.size() + 1, entry + '\0') == 0) {
        std::string name = testsupport::ReadFile(proc.path().string() + "/comm");
        found.push_back(pid + " " + name.substr(0, name.find('\n')));
        break;
      }
      if (environ.find('\0', at) == std::string::npos) break;
    }
  }
  return found;
}

// Started where the session names no bus (an ssh -X session, a bare X
// login) on a machine where the bus library can start one of its own
// (dbus-x11): the game starts no bus daemon, nothing of it outlives it, and
// nothing is left in the home.
TEST(Desktop, StartsAndQuitsLeaveNoBusDaemonAndNothingInTheHome) {
  if (access("/usr/bin/dbus-launch", X_OK) != 0) GTEST_SKIP() << "dbus-launch (dbus-x11) is not installed";
  testsupport::TempDir home;
  const std::string runtime = home.File("runtime");  // the session's, without a bus in it
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  for (int run = 1; run <= 5; ++run) {
    SCOPED_TRACE("start " + std::to_string(run));
    START_GAME(g, {{"HOME", home.path()}, {"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", runtime}});
    // Every window is shown: the platform has asked for whatever it asks for.
    ASSERT_TRUE(g.WaitForBoard(kSolved, 0));
    g.Key("ctrl+q");
    ASSERT_EQ(g.process().Wait(10000), 0) << g.process().Log();
    // What the game started carries its home; asked while the display that
    // a bus daemon of the game's would follow is still there.
    const std::vector<std::string> left = ProcessesWith("HOME=" + home.path());
    EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
    for (const std::string& process : left) kill(std::stoi(process), SIGTERM);
  }
  EXPECT_FALSE(fs::exists(home.File(".dbus")));
}

// On Wayland, with DISPLAY naming an X server that never answers and no
// session bus: the game waits for no bus daemon (one of the bus library's
// own would ask that X server first, and wait for good), runs, quits in
// order on SIGTERM and leaves nothing behind. Needs weston and Qt's own
// wayland plugin.
TEST(Desktop, OnWaylandBesideASilentXServerWithoutABusTheGameRunsAndQuits) {
  if (access("/usr/bin/weston", X_OK) != 0) GTEST_SKIP() << "weston is not installed";
  if (!fs::exists(QT_PLATFORM_PLUGINS "/libqwayland-generic.so")) GTEST_SKIP() << "qt6-wayland is not installed";
  testsupport::TempDir home;
  const std::string runtime = home.File("runtime");
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  SilentDisplay x;
  ASSERT_TRUE(x.Ok());
  testsupport::Process weston({"weston", "--backend=headless-backend.so", "--socket=wayland-test"},
                              {{"XDG_RUNTIME_DIR", runtime}, {"WAYLAND_DISPLAY", ""}, {"DISPLAY", ""}},
                              home.File("weston.log"));
  ASSERT_TRUE(testsupport::WaitFor([&] { return fs::exists(runtime + "/wayland-test.lock"); }, 10000))
      << testsupport::ReadFile(home.File("weston.log"));
  e2e::GameRun run(home.File("config"), {{"QT_QPA_PLATFORM", ""},
                                         {"DISPLAY", x.Name()},
                                         {"WAYLAND_DISPLAY", "wayland-test"},
                                         {"XDG_RUNTIME_DIR", runtime},
                                         {"HOME", home.path()},
                                         {"DBUS_SESSION_BUS_ADDRESS", ""},
                                         {"TMPDIR", home.path()}});
  // Its event loop runs: it has set its handler of SIGTERM.
  ASSERT_TRUE(run.process->WaitUntilCatching(SIGTERM, 20000)) << run.process->Log();
  run.process->Signal(SIGTERM);
  EXPECT_EQ(run.process->Wait(10000), 0) << run.process->Log();
  const std::vector<std::string> left = ProcessesWith("HOME=" + home.path());
  EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
  for (const std::string& process : left) kill(std::stoi(process), SIGTERM);
  EXPECT_FALSE(fs::exists(home.File(".dbus")));
  EXPECT_EQ(x.Accepted(), 0);  // Wayland answered: X was never asked
}

// Another program destroys the game window: as with its close box, the game
// quits in order and saves. The Help window destroyed closes alone.
TEST(Desktop, AGameWindowDestroyedByAnotherProgramQuitsAndSaves) {
  START_GAME(g);
  g.Key("ctrl+1");
  ASSERT_TRUE(g.WaitForBoard(kSolved, 1));
  ASSERT_TRUE(g.OpenMenu(3));
  ASSERT_TRUE(g.MenuKeys("Down Return"));  // past About, to Help
  const std::string help = g.display().FindWindow("Pandriskの説明", 5000);
  ASSERT_FALSE(help.empty());
  g.display().Xdotool("windowclose " + help);
  EXPECT_TRUE(testsupport::WaitFor([&] { return !g.display().Viewable(help); }, 5000));
  // A key sent after the window went reaches the game after that news: the
  // board it asks for shows that the game read it and played on.
  g.Key("ctrl+2");
  ASSERT_TRUE(g.WaitForBoard(kSolved, 2)) << g.process().Log();
  EXPECT_TRUE(g.process().Running()) << g.process().Log();
  EXPECT_TRUE(g.display().FindWindow("Pandriskの説明", 0).empty());

  g.display().Xdotool("windowclose " + g.Window());
  EXPECT_EQ(g.process().Wait(10000), 0) << g.process().Log();
  EXPECT_EQ(testsupport::ReadFile(g.PrefsFile()), "0012");
}

// Installed under a folder whose name is Latin-1, not UTF-8 ("café" with
// the single byte E9): the game finds its pictures and shows the solved
// board.
TEST(Desktop, InstalledUnderANameThatIsNotUtf8TheGameFindsItsPictures) {
  testsupport::TempDir app;
  const std::string binary = e2e::InstallGame(app.File("caf\xE9"));
  START_GAME(g, {}, binary);
  EXPECT_TRUE(g.WaitForBoard(kSolved, 0));
  EXPECT_TRUE(g.MarkerShown(g.Shot()));
  g.Key("ctrl+q");
  EXPECT_EQ(g.process().Wait(10000), 0) << g.process().Log();
}

// A sound server that takes the connection and never answers: the sound
// output gives up on it after 2 s, and quitting does not wait for it
// meanwhile.
TEST(Desktop, QuitDoesNotWaitForASoundServerThatNeverAnswers) {
  testsupport::TempDir home;
  SilentServer server(home.File("pulse"));
  ASSERT_TRUE(server.Ok());
  e2e::GameRun run(home.File("config"), {{"PULSE_SERVER", server.Address()}, {"TMPDIR", home.path()}});
  // The idle sound, about a second after the start, opens the sound device:
  // the game has sent the server its request and waits for the answer,
  // from its event loop.
  ASSERT_TRUE(testsupport::WaitFor([&] { return server.Received() > 0; }, 10000)) << run.process->Log();
  ASSERT_TRUE(run.process->WaitUntilCatching(SIGTERM, 10000)) << run.process->Log();

  const auto start = std::chrono::steady_clock::now();
  run.process->Signal(SIGTERM);
  const int status = run.process->Wait(40000);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("figures: quit with a silent sound server took %.2f s\n", seconds);
  EXPECT_EQ(status, 0) << run.process->Log();
  // The opening gives up 2 s after its request: a quit that waited for it
  // would take nearly that.
  EXPECT_LT(seconds, 1.5);
  EXPECT_EQ(testsupport::ReadFile(home.File("config/Pandriskの設定")), "0010");
}
