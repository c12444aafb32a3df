// The game on a Wayland compositor of its own (Debian's weston) through
// Qt's wayland platform plugin: the compositor taken away under it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLibraryInfo>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/Harness.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Whether the compositor on that socket answers a sync request: one round
// trip of the protocol (wl_display, request 0, a new callback object 2).
bool Answers(const std::string& socketPath) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  const uint32_t sync[3] = {1, 12u << 16, 2};
  char reply[64];
  pollfd p{fd, POLLIN, 0};
  const bool answered = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                        send(fd, sync, sizeof sync, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof sync) &&
                        poll(&p, 1, 2000) == 1 && recv(fd, reply, sizeof reply, 0) > 0;
  close(fd);
  return answered;
}

// A weston of its own, with a private runtime folder and no settings file,
// on the given backend; Ok() once its socket answers.
class Weston {
 public:
  Weston(const std::string& backend, const std::map<std::string, std::string>& env = {},
         const std::vector<std::string>& options = {}) {
    if (!Exists("/usr/bin/weston")) {
      problem_ = "weston is not installed";
      return;
    }
    if (!Exists(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() +
                "/platforms/libqwayland-generic.so")) {
      problem_ = "Qt's wayland platform plugin is not installed";
      return;
    }
    std::vector<std::string> argv{"weston", "--no-config", "--backend=" + backend, "--socket=" + kSocket};
    argv.insert(argv.end(), options.begin(), options.end());
    std::map<std::string, std::string> all{{"XDG_RUNTIME_DIR", runtime_.path()}, {"WAYLAND_DISPLAY", ""}};
    for (const auto& [k, v] : env) all[k] = v;
    process_ = std::make_unique<e2e::Process>(argv, all, runtime_.File("weston.log"));
    if (!e2e::WaitFor([&] { return Answers(runtime_.File(kSocket)) || !process_->Running(); }, 20000) ||
        !process_->Running())
      problem_ = "weston did not start: " + process_->Log();
  }
  ~Weston() {
    if (process_) process_->Stop(5000);
  }
  bool Ok() const { return problem_.empty(); }
  const std::string& Problem() const { return problem_; }
  e2e::Process& process() { return *process_; }
  // What a client of this compositor is given, without any X display.
  std::map<std::string, std::string> ClientEnv() const {
    return {{"QT_QPA_PLATFORM", ""},
            {"DISPLAY", ""},
            {"WAYLAND_DISPLAY", kSocket},
            {"XDG_RUNTIME_DIR", runtime_.path()},
            {"XDG_SESSION_TYPE", "wayland"}};
  }

 private:
  inline static const std::string kSocket = "wayland-pandrisk";
  testsupport::TempDir runtime_;
  std::unique_ptr<e2e::Process> process_;
  std::string problem_;
};

#define START_WESTON(name, ...) \
  Weston name{__VA_ARGS__};     \
  if (!name.Ok()) GTEST_SKIP() << name.Problem()

}  // namespace

// The compositor ends or crashes under the running game: as with a lost X
// display, the settings are saved (a first run writes its record, which
// only the application's Close does), and the game ends with one line that
// says why and status 1, whatever Qt's logging rules say.
struct LostCompositorCase {
  const char* name;
  int signal;         // that ends the compositor
  const char* rules;  // QT_LOGGING_RULES
};

void PrintTo(const LostCompositorCase& c, std::ostream* os) { *os << c.name; }

class LostCompositor : public ::testing::TestWithParam<LostCompositorCase> {};

TEST_P(LostCompositor, SavesTheSettingsAndEndsWithOneLineAndStatusOne) {
  const LostCompositorCase& c = GetParam();
  START_WESTON(weston, "headless-backend.so");
  testsupport::TempDir home;
  std::map<std::string, std::string> env = weston.ClientEnv();
  env["QT_LOGGING_RULES"] = c.rules;
  e2e::GameRun run(home.File("config"), env);
  // Quit signals are caught once the event loop runs.
  ASSERT_TRUE(run.process->WaitUntilCatching(SIGTERM, 20000)) << run.process->Log();
  ASSERT_FALSE(testsupport::WaitFor([&] { return !run.process->Running(); }, 500)) << run.process->Log();
  weston.process().Signal(c.signal);
  const int status = run.process->Wait(10000);
  EXPECT_EQ(status, 1) << run.process->Log();  // neither still running (-1) nor ended by a signal
  EXPECT_EQ(run.process->Log(), "pandrisk: lost the connection to the display\n");
  EXPECT_EQ(testsupport::ReadFile(home.File("config/Pandriskの設定")), "0010");
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, LostCompositor,
    ::testing::Values(LostCompositorCase{"CompositorEnds", SIGTERM, ""},
                      LostCompositorCase{"CompositorCrashes", SIGKILL, ""},
                      LostCompositorCase{"CompositorEndsAllLoggingOff", SIGTERM, "*=false"},
                      LostCompositorCase{"CompositorCrashesAllLoggingOff", SIGKILL, "*=false"},
                      LostCompositorCase{"CompositorEndsWarningsOff", SIGTERM, "default.warning=false"}),
    [](const auto& info) { return std::string(info.param.name); });
