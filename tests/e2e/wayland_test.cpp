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
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// A compositor's log without the renderer's lists of extensions (lines
// that begin with blanks and then GL_ or EGL_), which would bury the rest.
std::string WithoutExtensionLists(const std::string& log) {
  std::string kept;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    end = end == std::string::npos ? log.size() : end + 1;
    const std::string line = log.substr(start, end - start);
    const size_t text = line.find_first_not_of(" \t");
    const bool list = text != 0 && text != std::string::npos &&
                      (line.compare(text, 3, "GL_") == 0 || line.compare(text, 4, "EGL_") == 0);
    if (!list) kept += line;
    start = end;
  }
  return kept;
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
      problem_ = "weston did not start: " + Log();
  }
  ~Weston() {
    if (process_) process_->Stop(5000);
  }
  bool Ok() const { return problem_.empty(); }
  const std::string& Problem() const { return problem_; }
  e2e::Process& process() { return *process_; }
  std::string Log() const { return process_ ? WithoutExtensionLists(process_->Log()) : std::string(); }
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
  // And it stays up on the compositor: nothing to wait for, so a while in
  // which a start that failed would have ended.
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

namespace {

// A window as Qt's own title bar shows it on the compositor's output: the
// bar's top row and the frame's outer columns.
struct Frame {
  int left = 0, right = 0, top = 0;
  int Width() const { return right - left + 1; }
  // The middles of the bar's buttons, from the right: close, maximise,
  // minimise (18 pixels wide, 5 apart, 8 from the frame's right edge,
  // centred in the 30 pixels of the bar).
  int ButtonX(int fromRight) const { return right - 16 - 23 * fromRight; }
  int ButtonY() const { return top + 15; }
  bool operator==(const Frame& o) const { return left == o.left && right == o.right && top == o.top; }
};

// Whether two looks at the screen show the same below row `top`.
bool SameBelow(const e2e::Image& a, const e2e::Image& b, int top) {
  if (a.Empty() || a.width != b.width || a.height != b.height) return false;
  const auto from = static_cast<std::ptrdiff_t>(std::clamp(top, 0, a.height)) * a.width * 3;
  return std::equal(a.rgb.begin() + from, a.rgb.end(), b.rgb.begin() + from);
}

int Difference(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8) d += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
  return d;
}

// Where to click the last menu title in the menu bar of the window whose
// frame is `f`: a few pixels left of the rightmost column in the bar's
// text rows that differs from the bar's colour at its right end.
int LastTitleX(const e2e::Image& img, const Frame& f) {
  const uint32_t bar = img.Pixel(f.right - 3, f.top + 40);
  for (int x = f.right - 3; x > f.left; --x)
    for (int y = f.top + 33; y <= f.top + 47; ++y)
      if (Difference(img.Pixel(x, y), bar) > 60) return x - 8;
  return 0;
}

// The box (left, right, top) around every pixel from column `left` and row
// `top` on that differs between two looks at the screen; width 1 where
// none does.
Frame ChangedBox(const e2e::Image& a, const e2e::Image& b, int left, int top) {
  Frame box{b.width, -1, b.height};
  for (int y = std::max(top, 0); y < std::min(a.height, b.height); ++y)
    for (int x = std::max(left, 0); x < std::min(a.width, b.width); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
      }
  return box.right < 0 ? Frame{} : box;
}

// Whether the pixels around (x, y) show a mark drawn on `colour` (the
// buttons' lines, drawn in the text's colour, paler in an inactive bar).
bool Mark(const e2e::Image& img, int x, int y, uint32_t colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (Difference(img.Pixel(x + dx, y + dy), colour) > 90) return true;
  return false;
}

// Whether the bar of `f` is one colour across on row y.
bool Clear(const e2e::Image& img, const Frame& f, int y, uint32_t colour) {
  for (int x = f.left + 4; x <= f.right - 4; ++x)
    if (img.Pixel(x, y) != colour) return false;
  return true;
}

// The title bars on the screen: bands of one colour, 120 to 600 pixels
// wide (the compositor's panel is wider, its wallpaper a pattern), clear
// for their top rows, with the close button's cross, the maximise button's
// top edge and the minimise button's line where they belong; the widest
// first.
std::vector<Frame> TitleBars(const e2e::Image& img) {
  std::vector<Frame> found;
  for (int y = 1; y + 30 < img.height; ++y) {
    for (int x = 0; x < img.width;) {
      const uint32_t colour = img.Pixel(x, y);
      int end = x;
      while (end + 1 < img.width && img.Pixel(end + 1, y) == colour) ++end;
      const int length = end - x + 1, middle = (x + end) / 2;
      x = end + 1;
      if (length < 120 || length > 600 || img.Pixel(middle, y - 1) == colour) continue;
      // The full width a few rows down, past the rounded corners.
      Frame f{middle, middle, y};
      while (f.left > 0 && img.Pixel(f.left - 1, y + 4) == colour) --f.left;
      while (f.right + 1 < img.width && img.Pixel(f.right + 1, y + 4) == colour) ++f.right;
      const bool bar = f.Width() >= length && Clear(img, f, y + 1, colour) && Clear(img, f, y + 4, colour) &&
                       Mark(img, f.ButtonX(0), f.ButtonY(), colour) && Mark(img, f.ButtonX(1), y + 11, colour) &&
                       Mark(img, f.ButtonX(2), y + 19, colour);
      const bool known = std::any_of(found.begin(), found.end(),
                                     [&](const Frame& o) { return o.left == f.left && o.right == f.right; });
      if (bar && !known) found.push_back(f);
    }
  }
  std::sort(found.begin(), found.end(), [](const Frame& a, const Frame& b) { return a.Width() > b.Width(); });
  return found;
}

}  // namespace

namespace {

// The game on a weston whose output is a window of a virtual X display
// (its x11 backend), driven with the pointer and keys of that display.
class OnWestonOutput {
 public:
  // Starts the game; Problem() says why not where it cannot run.
  explicit OnWestonOutput(const std::map<std::string, std::string>& gameEnv = {}) {
    if (!display_.Ok()) {
      problem_ = "no virtual display (Xvfb)";
      return;
    }
    weston_ = std::make_unique<Weston>("x11-backend.so",
                                       std::map<std::string, std::string>{{"DISPLAY", display_.Name()}},
                                       std::vector<std::string>{"--width=900", "--height=700"});
    if (!weston_->Ok()) {
      problem_ = weston_->Problem();
      return;
    }
    std::map<std::string, std::string> env = weston_->ClientEnv();
    for (const auto& [k, v] : gameEnv) env[k] = v;
    run_ = std::make_unique<e2e::GameRun>(home_.File("config"), env);
  }
  const std::string& Problem() const { return problem_; }
  e2e::Process& game() { return *run_->process; }
  Weston& compositor() { return *weston_; }
  // What the game and the compositor said, for a failure's message.
  std::string Logs() {
    const int status = weston_->process().Wait(0);
    const bool displayAnswers = !display_.Xdotool("getmouselocation").empty();
    return "game: " + run_->process->Log() + "\ncompositor (" +
           (status == -1 ? std::string("running") : "ended with status " + std::to_string(status)) +
           ", its X display " + (displayAnswers ? "answering" : "gone") + "): " + weston_->Log();
  }
  std::string PrefsFile() const { return home_.File("config/Pandriskの設定"); }

  e2e::Image Screen() { return display_.Grab("root"); }
  std::vector<Frame> Frames() { return TitleBars(Screen()); }
  // Waits until `n` windows show their title bars; the widest first.
  std::vector<Frame> WaitForFrames(size_t n, int ms = 10000) {
    std::vector<Frame> frames;
    e2e::WaitFor([&] { return (frames = Frames()).size() == n; }, ms);
    return frames;
  }
  // The compositor takes the pointer's motion as relative to where it last
  // saw the pointer enter its output: the pointer leaves the output, then
  // enters it where it is wanted.
  void MoveTo(int x, int y) {
    display_.Xdotool("mousemove --sync 1010 750");
    display_.Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
  }
  void Click(int x, int y) {
    MoveTo(x, y);
    ClickHere();
  }
  void ClickHere() { display_.Xdotool("click 1"); }
  // A move within the output, where the pointer already is: it does not
  // leave, which could end a menu's hold on the pointer.
  void Glide(int x, int y) { display_.Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)); }
  void Key(const std::string& keys) { display_.Xdotool("key " + keys); }
  // Waits for the game window, then makes the change that the record
  // keeps: the third pattern. The game window's frame; its width is 1 where
  // either did not come.
  Frame ShowTheThirdPattern() {
    const std::vector<Frame> frames = WaitForFrames(1, 20000);
    if (frames.size() != 1) return {};
    const Frame game = frames[0];
    const int x = game.left + 60, y = game.top + 120;  // on the board
    const uint32_t before = Screen().Pixel(x, y);
    MoveTo(game.left + game.Width() / 2, game.top + 100);
    Key("ctrl+3");
    return e2e::WaitFor([&] { return Screen().Pixel(x, y) != before; }, 5000) ? game : Frame{};
  }
  // Does `act`, then waits until the screen below row `top` differs from
  // what it showed before; false if it does not within `ms`.
  bool ChangesBelow(int top, const std::function<void()>& act, int ms = 5000) {
    const e2e::Image before = Screen();
    act();
    return e2e::WaitFor([&] { return !SameBelow(Screen(), before, top); }, ms);
  }
  // The screen once two looks in a row agree and, where given, `wanted`
  // holds for it; empty where it is not within 5 s.
  e2e::Image Settled(const std::function<bool(const e2e::Image&)>& wanted = nullptr) {
    e2e::Image last = Screen();
    const bool settled = e2e::WaitFor(
        [&] {
          const e2e::Image now = Screen();
          const bool same = now == last && (!wanted || wanted(now));
          last = now;
          return same;
        },
        5000);
    return settled ? last : e2e::Image{};
  }
  // The compositor's window switcher, which brings a minimised window back:
  // Tab with the super key held, and the key let go once the switcher has
  // shown its choice on the screen; false if it did not.
  bool SwitchWindow() {
    const bool shown = ChangesBelow(0, [&] { display_.Xdotool("keydown super key Tab"); });
    display_.Xdotool("keyup super");
    return shown;
  }

 private:
  e2e::Display display_{e2e::WindowManager::kNone};
  std::unique_ptr<Weston> weston_;
  testsupport::TempDir home_;
  std::unique_ptr<e2e::GameRun> run_;
  std::string problem_;
};

}  // namespace

// Where the compositor leaves the frames to the program, every window gets
// Qt's own title bar with close, maximise and minimise buttons, whatever
// the window asks for. After a change, each button of the game window's
// bar and then of the About box's is clicked: the game stays (a maximised
// window of fixed size returns to its size, the game window minimised comes
// back through the compositor's window switcher, the About box at once),
// the game window's close box quits it as usual, and the change is saved.
// The game window goes first: the About box minimised is a window destroyed
// while minimised, which weston 10 fades out unseen for about a second, and
// a window switch held while that fade ends crashes weston (the switcher
// keeps the faded view, which the fade's end frees).
TEST(Wayland, EveryButtonOfQtsOwnTitleBarKeepsTheGameAndItsChange) {
  OnWestonOutput w;
  if (!w.Problem().empty()) GTEST_SKIP() << w.Problem();
  const Frame game = w.ShowTheThirdPattern();
  ASSERT_GT(game.Width(), 1) << w.Logs();

  struct Step {
    const char* what;
    bool aboutBox;
    int button;  // 0 close, 1 maximise, 2 minimise
  };
  Frame about;
  // Clicks the step's button and waits until the screen shows the windows
  // that should be there, where they should be.
  const auto click = [&](const Step& s) {
    SCOPED_TRACE(s.what);
    const Frame& f = s.aboutBox ? about : game;
    const size_t shown = s.aboutBox ? 2 : 1;
    w.Click(f.ButtonX(s.button), f.ButtonY());
    if (s.button == 2 && !s.aboutBox) {
      // Gone from the screen until the switcher brings it back.
      ASSERT_TRUE(e2e::WaitFor([&] { return w.Frames().empty(); }, 5000)) << w.Logs();
      ASSERT_TRUE(w.SwitchWindow()) << w.Logs();
    }
    // The About box comes back at once from a minimise (the compositor
    // offers no way back to a dialog), where the compositor places it.
    const size_t expected = s.button == 0 ? shown - 1 : shown;
    std::vector<Frame> now;
    ASSERT_TRUE(e2e::WaitFor(
        [&] {
          now = w.Frames();
          return now.size() == expected && now[0] == game &&
                 (expected == 1 || now[1] == about || (s.button == 2 && now[1].Width() == about.Width()));
        },
        10000))
        << w.Logs();
    if (expected == 2) about = now[1];
    ASSERT_TRUE(w.game().Running()) << w.Logs();
  };
  for (const Step& s :
       {Step{"the game window's maximise", false, 1}, Step{"the game window's minimise", false, 2}}) {
    click(s);
    if (HasFatalFailure()) return;
  }

  // Help > the About box with the pointer: the help menu's title, the
  // last in the bar, then, once its menu shows, the menu's first item.
  const int belowTheBar = game.top + 60;
  // The pointer (which the compositor draws) on the board's left, away from
  // the bar and the menu; the screen once two looks agree.
  w.MoveTo(game.left + 20, game.top + 150);
  const e2e::Image noMenu = w.Settled();
  ASSERT_FALSE(noMenu.Empty()) << "the screen did not settle";
  const int helpX = LastTitleX(noMenu, game);
  ASSERT_GT(helpX, game.left) << "no menu title in the bar";
  ASSERT_TRUE(w.ChangesBelow(belowTheBar, [&] { w.Click(helpX, game.top + 40); })) << "no menu opened";
  // The menu once drawn in full.
  const e2e::Image menu = w.Settled([&](const e2e::Image& now) { return !SameBelow(now, noMenu, belowTheBar); });
  ASSERT_FALSE(menu.Empty()) << "no menu stayed open";
  // The menu hangs from the title's left end: right of the title and the
  // pointer on it, what changed is the menu alone.
  const Frame open = ChangedBox(noMenu, menu, helpX + 20, game.top + 30);
  ASSERT_GT(open.Width(), 20) << "no menu shown";
  // The first item once it shows the pointer on it, then the click.
  ASSERT_TRUE(w.ChangesBelow(belowTheBar, [&] { w.Glide(open.left + 20, open.top + 11); }))
      << "the menu's first item did not show the pointer";
  w.ClickHere();
  const std::vector<Frame> frames = w.WaitForFrames(2);
  ASSERT_EQ(frames.size(), 2u) << "the About box did not open";
  about = frames[1];

  for (const Step& s : {Step{"the About box's maximise", true, 1}, Step{"the About box's minimise", true, 2},
                        Step{"the About box's close", true, 0}}) {
    click(s);
    if (HasFatalFailure()) return;
  }

  w.Click(game.ButtonX(0), game.ButtonY());
  EXPECT_EQ(w.game().Wait(10000), 0) << w.Logs();
  EXPECT_EQ(w.game().Log(), "");
  EXPECT_EQ(testsupport::ReadFile(w.PrefsFile()), "0013");
}

// The compositor crashes under a game whose player has made a change: the
// change is saved, and the game ends with one line and status 1, also with
// Qt's logging switched off.
class LostCompositorAfterAChange : public ::testing::TestWithParam<const char*> {};

TEST_P(LostCompositorAfterAChange, SavesItAndEndsWithOneLineAndStatusOne) {
  OnWestonOutput w(std::map<std::string, std::string>{{"QT_LOGGING_RULES", GetParam()}});
  if (!w.Problem().empty()) GTEST_SKIP() << w.Problem();
  ASSERT_GT(w.ShowTheThirdPattern().Width(), 1) << w.Logs();
  w.compositor().process().Signal(SIGKILL);
  EXPECT_EQ(w.game().Wait(10000), 1) << w.Logs();
  EXPECT_EQ(w.game().Log(), "pandrisk: lost the connection to the display\n");
  EXPECT_EQ(testsupport::ReadFile(w.PrefsFile()), "0013");
}

INSTANTIATE_TEST_SUITE_P(Wayland, LostCompositorAfterAChange, ::testing::Values("", "*=false"),
                         [](const auto& info) { return info.index == 0 ? "Logging" : "AllLoggingOff"; });
