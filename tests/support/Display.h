// A virtual X display (Xvfb, on a free display number) with a window
// manager, and what the tests read back from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t Pixel(int x, int y) const;  // 0xRRGGBB; 0 outside
  bool Empty() const { return width == 0; }
  bool operator==(const Image& o) const { return width == o.width && height == o.height && rgb == o.rgb; }
};

// The window manager that a display runs. i3 tiles: it places and sizes
// windows itself (a dialog or a fixed-size window floats, centred).
enum class WindowManager { kNone, kOpenbox, kFluxbox, kI3, kIcewm };
// Its program's name ("openbox"; "" for none).
std::string ProgramOf(WindowManager wm);

class Display {
 public:
  // Not Ok() where Xvfb, the X tools or the window manager are missing or do
  // not start; ready once the window manager has announced itself on the
  // root window. With a window manager, openbox.
  explicit Display(bool windowManager = true);
  explicit Display(WindowManager wm);
  ~Display();
  bool Ok() const { return ok_; }
  const std::string& Name() const { return name_; }
  std::string Env() const { return "DISPLAY=" + name_; }
  // The X window of a top-level window with that title once it is viewable
  // and, under a window manager, managed as a normal window (WM_STATE);
  // empty if none is within `ms`.
  std::string FindWindow(const std::string& title, int ms = 10000);
  // Whether the window is viewable (mapped, and its parents too).
  bool Viewable(const std::string& window);
  // The window's WM_STATE as the window manager set it: "Normal", "Iconic",
  // or "" when it has none (not managed, or withdrawn).
  std::string WmState(const std::string& window);
  // The window's client area as the display shows it.
  Image Grab(const std::string& window);
  // The same once two looks in a row agree (what the program draws has
  // reached the screen); empty if it keeps changing for `ms`.
  Image SettledGrab(const std::string& window, int ms = 5000);
  void Geometry(const std::string& window, int* x, int* y, int* w, int* h);
  // Pointer and keys, in the window's client coordinates.
  void Move(const std::string& window, int x, int y);
  void Click(const std::string& window, int x, int y);
  void Key(const std::string& window, const std::string& keys);
  std::string Xdotool(const std::string& args);
  // Ends the X server at once, as when it crashes.
  void KillServer();
  // The window's property as xprop prints it ("" when it has none).
  std::string Property(const std::string& window, const std::string& name);
  // Whether the window is a pop-up (a menu), which the window manager
  // leaves alone.
  bool Popup(const std::string& window);
  // The process's pop-up windows (open menus) on the screen, as the X server
  // lists them.
  std::vector<std::string> Popups(pid_t pid);

 private:
  std::string name_;
  bool ok_ = false;
  std::unique_ptr<Process> xvfb_, wm_;
  WindowManager wm_kind_ = WindowManager::kNone;
  std::unique_ptr<TempDir> wmHome_;  // the window manager's settings
};

}  // namespace testsupport
