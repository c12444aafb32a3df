/*
 * Starts an Xvfb server on a display number it picks itself, optionally with a window manager that
 * gets private settings, then drives and inspects its windows by running X command-line tools with
 * DISPLAY set to that server. The constructor sets ok_ only after the tools exist, the server has
 * reported its number through a pipe and, with a window manager, the root window carries
 * _NET_SUPPORTING_WM_CHECK. Any earlier return leaves the object not Ok. Window ids pass between
 * methods as the decimal strings the tools print, and grabs come back as PPM bytes that ParsePpm
 * turns into an Image.
 */
#include "tests/support/Display.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>

namespace testsupport {

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// A binary PPM (P6, maxval 255), as ImageMagick writes it.
Image ParsePpm(const std::string& data) {
  Image img;
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> img.width >> img.height >> maxval;
  // Any other header gives a default Image, whose width 0 makes Empty() true.
  if (magic != "P6" || maxval != 255 || img.width <= 0 || img.height <= 0) return {};
  // Skips the single whitespace byte that ends the header, so the pixel data starts on its first
  // byte rather than one byte late.
  in.get();
  // Three bytes per pixel, e.g. 4x2 gives 24 bytes; a shorter read below yields an empty Image.
  const size_t size = static_cast<size_t>(img.width) * img.height * 3;
  img.rgb.resize(size);
  in.read(reinterpret_cast<char*>(img.rgb.data()), static_cast<std::streamsize>(size));
  if (static_cast<size_t>(in.gcount()) != size) return {};
  return img;
}

}  // namespace

uint32_t Image::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  // Row-major index, e.g. width 10 at (3,2): (2*10+3)*3 = 69.
  const size_t i = (static_cast<size_t>(y) * width + x) * 3;
  return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
}

std::string ProgramOf(WindowManager wm) {
  switch (wm) {
    case WindowManager::kNone: return "";
    case WindowManager::kOpenbox: return "openbox";
    case WindowManager::kFluxbox: return "fluxbox";
    case WindowManager::kI3: return "i3";
    case WindowManager::kIcewm: return "icewm";
  }
  return "";
}

Display::Display(bool windowManager) : Display(windowManager ? WindowManager::kOpenbox : WindowManager::kNone) {}

Display::Display(WindowManager wm) : wm_kind_(wm) {
  if (!Exists("/usr/bin/Xvfb") || !Exists("/usr/bin/xdotool") || !Exists("/usr/bin/import")) return;
  if (wm != WindowManager::kNone && !Exists("/usr/bin/" + ProgramOf(wm))) return;
  // Xvfb picks a free display number itself and tells it through a pipe.
  int fds[2];
  if (pipe(fds) != 0) return;
  xvfb_ = std::make_unique<Process>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp", "-noreset"},
      std::map<std::string, std::string>{}, "/dev/null");
  // The parent closes its write end so that read() below returns EOF if Xvfb exits without
  // writing, instead of blocking forever.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // Xvfb reported no number, so name_ stays empty and ok_ stays false.
  if (number.empty()) return;
  name_ = ":" + number;
  if (wm == WindowManager::kOpenbox) {
    wm_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"},
                                    std::map<std::string, std::string>{{"DISPLAY", name_}}, "/dev/null");
  } else if (wm == WindowManager::kFluxbox) {
    // Its settings in a home of its own, made before it starts (on a first
    // run it writes its defaults over them): no toolbar, and the root
    // window left as it is (else a wallpaper tool puts up a message window).
    wmHome_ = std::make_unique<TempDir>();
    const std::string dir = wmHome_->File(".fluxbox");
    mkdir(dir.c_str(), 0700);
    WriteFile(dir + "/overlay", "background: unset\n");
    WriteFile(dir + "/init",
              "session.screen0.toolbar.visible: false\nsession.styleOverlay: " + dir + "/overlay\n");
    wm_ = std::make_unique<Process>(
        std::vector<std::string>{"fluxbox"},
        std::map<std::string, std::string>{{"DISPLAY", name_}, {"HOME", wmHome_->path()}}, "/dev/null");
  } else if (wm == WindowManager::kI3) {
    // A configuration of its own: no bar, and nothing that a missing or
    // faulty file would bring up (its message bar, its first-run wizard).
    wmHome_ = std::make_unique<TempDir>();
    const std::string config = wmHome_->File("i3.config");
    WriteFile(config, "# i3 config file (v4)\nfont pango:monospace 8\nfocus_follows_mouse no\n");
    wm_ = std::make_unique<Process>(
        std::vector<std::string>{"i3", "-c", config},
        std::map<std::string, std::string>{{"DISPLAY", name_}, {"HOME", wmHome_->path()}}, "/dev/null");
  } else if (wm == WindowManager::kIcewm) {
    // The window manager alone (no session helpers), reading no settings of
    // the user's: no task bar, which would take part of the screen.
    wmHome_ = std::make_unique<TempDir>();
    const std::string dir = wmHome_->File(".icewm");
    mkdir(dir.c_str(), 0700);
    WriteFile(dir + "/preferences", "ShowTaskBar=0\n");
    wm_ = std::make_unique<Process>(
        std::vector<std::string>{"icewm"},
        std::map<std::string, std::string>{{"DISPLAY", name_}, {"HOME", wmHome_->path()}, {"ICEWM_PRIVCFG", dir}},
        "/dev/null");
  }
  if (wm_) {
    // Polls for up to 10000 ms until xprop finds the supporting-WM window id on the root window,
    // which the window manager sets once it is running.
    const bool ready = WaitFor(
        [&] {
          return Run("DISPLAY=" + name_ + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
                 std::string::npos;
        },
        10000);
    if (!ready) return;
  }
  ok_ = true;
}

Display::~Display() {
  // The window manager is stopped before the server it is connected to.
  wm_.reset();
  if (xvfb_) xvfb_->Signal(SIGTERM);
  xvfb_.reset();
}

void Display::KillServer() {
  if (!xvfb_) return;
  xvfb_->Signal(SIGKILL);
  // Waits up to 5000 ms for the killed server to be reaped.
  xvfb_->Wait(5000);
}

std::string Display::Xdotool(const std::string& args) {
  return Run("DISPLAY=" + name_ + " xdotool " + args + " 2>/dev/null");
}

std::string Display::Property(const std::string& window, const std::string& name) {
  const std::string out = Run("DISPLAY=" + name_ + " xprop -id " + window + " " + name + " 2>/dev/null");
  // xprop prints "not found" for an absent property, which is mapped to "".
  return out.find("not found") == std::string::npos ? out : std::string();
}

bool Display::Popup(const std::string& window) {
  return Run("DISPLAY=" + name_ + " xwininfo -id " + window + " 2>/dev/null")
             .find("Override Redirect State: yes") != std::string::npos;
}

std::vector<std::string> Display::Popups(pid_t pid) {
  std::vector<std::string> popups;
  // xdotool prints one id per line, and stream extraction splits on that whitespace.
  std::istringstream ids(Xdotool("search --onlyvisible --pid " + std::to_string(pid)));
  for (std::string id; ids >> id;)
    if (Popup(id)) popups.push_back(id);
  return popups;
}

std::string Display::FindWindow(const std::string& title, int ms) {
  std::string id;
  const bool found = WaitFor(
      [&] {
        id.clear();
        // The anchors make the title match as a whole, and ShellQuote keeps it one shell word;
        // only the first id printed is kept.
        std::istringstream out(Xdotool("search --onlyvisible --name " + ShellQuote("^" + title + "$")));
        out >> id;
        // Without a window manager no WM_STATE is ever set, so any visible match counts.
        return !id.empty() && (wm_kind_ == WindowManager::kNone || WmState(id) == "Normal");
      },
      ms);
  return found ? id : std::string();
}

bool Display::Viewable(const std::string& window) {
  return Run("DISPLAY=" + name_ + " xwininfo -id " + window + " 2>/dev/null").find("IsViewable") !=
         std::string::npos;
}

std::string Display::WmState(const std::string& window) {
  const std::string out = Property(window, "WM_STATE");
  for (const char* state : {"Normal", "Iconic", "Withdrawn"})
    if (out.find(std::string("window state: ") + state) != std::string::npos)
      return state == std::string("Withdrawn") ? "" : state;
  return "";
}

void Display::Geometry(const std::string& window, int* x, int* y, int* w, int* h) {
  std::istringstream out(Xdotool("getwindowgeometry --shell " + window));
  std::string line;
  while (std::getline(out, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = line.substr(0, eq);
    // Each line is KEY=value, e.g. "WIDTH=640" sets *w to 640; null out-pointers are skipped and
    // unset ones keep their values.
    const int v = std::atoi(line.c_str() + eq + 1);
    if (k == "X" && x) *x = v;
    if (k == "Y" && y) *y = v;
    if (k == "WIDTH" && w) *w = v;
    if (k == "HEIGHT" && h) *h = v;
  }
}

Image Display::Grab(const std::string& window) {
  return ParsePpm(Run("DISPLAY=" + name_ + " import -window " + window + " -depth 8 ppm:- 2>/dev/null"));
}

Image Display::SettledGrab(const std::string& window, int ms) {
  Image last = Grab(window), now;
  const bool settled = WaitFor(
      [&] {
        now = Grab(window);
        // Settles only when two consecutive non-empty grabs are equal; last is updated each round
        // so a change restarts the comparison.
        const bool same = !now.Empty() && now == last;
        last = now;
        return same;
      },
      ms);
  // A timeout yields an empty Image even if the last grab succeeded.
  return settled ? now : Image{};
}

void Display::Move(const std::string& window, int x, int y) {
  Xdotool("mousemove --sync --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
}

void Display::Click(const std::string& window, int x, int y) {
  Move(window, x, y);
  // Clicks at the position Move just put the pointer on.
  Xdotool("click 1");
}

void Display::Key(const std::string& window, const std::string& keys) {
  // The window is activated first, with --sync, so the key events go to it.
  Xdotool("windowactivate --sync " + window);
  Xdotool("key --clearmodifiers " + keys);
}

}  // namespace testsupport
