/*
 * Runs the game on a virtual display of its own and reads its window back as pixels. The
 * constructor starts the display, launches the game with DISPLAY and TMPDIR set, finds the window
 * and takes the menu bar's height as offY_. All later calls depend on that offset, and they assume
 * Ok() is true, because they use display_, run_ and window_ without checks. Shot crops a grab to
 * the content area. Board and Shows compare sample points of that crop with pictures of the
 * resources folder. The menu helpers send one key at a time and wait for the pop-ups to change
 * after each.
 */
#include "tests/support/GameScreen.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "app/PrefsFile.h"
#include "framework/Graphics.h"

namespace testsupport {

using namespace layout;

using namespace std::chrono_literals;

// Pictures are cached by name for the whole process; a load that gives nothing is tried again on
// the next call.
fw::Ref<fw::Picture> Resource(const std::string& name) {
  static std::map<std::string, fw::Ref<fw::Picture>> cache;
  auto& p = cache[name];
  if (!p) p = fw::LoadPicture(SourceResourcesDir() + "/" + name);
  return p;
}

GameScreen::GameScreen(const std::map<std::string, std::string>& env, const std::string& binary,
                       WindowManager wm) {
  display_ = std::make_unique<Display>(wm);
  if (!display_->Ok()) return;
  // These two are set first, so a caller's env entries with the same names replace them.
  std::map<std::string, std::string> all{{"DISPLAY", display_->Name()}, {"TMPDIR", home_.path()}};
  for (const auto& [k, v] : env) all[k] = v;
  run_ = std::make_unique<GameRun>(home_.File("config"), all, binary);
  window_ = display_->FindWindow("Pandrisk", 15000);
  if (window_.empty()) return;
  int w = 0, h = 0;
  // The window manager may size the window a moment after it manages it.
  WaitFor(
      [&] {
        display_->Geometry(window_, nullptr, nullptr, &w, &h);
        return w == kWindowWidth && h >= kWindowHeight;
      },
      5000);
  // The menu bar's height is the window's extra height: a window 480 high with kWindowHeight 460
  // gives offY_ 20.
  offY_ = h - kWindowHeight;
  // Ready once the window shows what the game drew.
  ok_ = w == kWindowWidth && offY_ >= 0 && !display_->SettledGrab(window_).Empty();
}

GameScreen::~GameScreen() {
  // The game is stopped and reset before the display, so it is not left on a display that is gone.
  if (run_ && run_->process->Running()) {
    run_->process->Signal(SIGTERM);
    run_->process->Wait(10000);
  }
  run_.reset();
  display_.reset();
}

std::string GameScreen::PrefsFile() const { return home_.File(std::string("config/") + kPrefsFileName); }

Image GameScreen::Shot() {
  Image full = display_->Grab(window_);
  // A grab with fewer than offY_ + kWindowHeight rows gives an empty image.
  if (full.Empty() || full.height < offY_ + kWindowHeight) return {};
  Image content;
  content.width = kWindowWidth;
  content.height = kWindowHeight;
  content.rgb.resize(kWindowWidth * kWindowHeight * 3);
  // Each content row y is copied from grab row y + offY_, three bytes per pixel, with x unchanged.
  for (int y = 0; y < kWindowHeight; ++y)
    for (int x = 0; x < kWindowWidth; ++x)
      for (int c = 0; c < 3; ++c)
        content.rgb[(y * kWindowWidth + x) * 3 + c] = full.rgb[((y + offY_) * full.width + x) * 3 + c];
  return content;
}

void GameScreen::Click(int x, int y) { display_->Click(window_, x, y + offY_); }

void GameScreen::Key(const std::string& keys) { display_->Key(window_, keys); }

bool GameScreen::OpenMenu(int n) {
  display_->Xdotool("windowactivate --sync " + window_);
  // x 12 at half the menu bar's height lies on the first title.
  display_->Click(window_, 12, offY_ / 2);  // the first menu's title
  if (!WaitFor([&] { return !display_->Popups(process().pid()).empty(); }, 5000)) return false;
  std::string keys;
  // Each Right is one menu further: n = 2 sends " Right Right".
  for (int i = 0; i < n; ++i) keys += " Right";
  return MenuKeys(keys);
}

GameScreen::Menus GameScreen::OpenMenus() {
  Menus m;
  m.popups = display_->Popups(process().pid());
  if (!m.popups.empty()) m.last = display_->SettledGrab(m.popups.back());
  return m;
}

bool GameScreen::MenuKeys(const std::string& keys, int ms) {
  std::istringstream in(keys);
  for (std::string key; in >> key;) {
    const Menus before = OpenMenus();
    display_->Xdotool("key " + key);
    // A change is a different pop-up list or a different picture in the last pop-up; a key with no
    // visible effect ends the run with false.
    if (!WaitFor([&] { return !(OpenMenus() == before); }, ms)) return false;
  }
  return true;
}

bool GameScreen::CloseMenus() {
  const bool open = !display_->Popups(process().pid()).empty();
  // At most four Escapes; the check after the loop decides success.
  for (int i = 0; i < 4 && !display_->Popups(process().pid()).empty(); ++i) MenuKeys("Escape");
  if (!display_->Popups(process().pid()).empty()) return false;
  // A menu closed with Escape leaves its bar in keyboard mode, taking the
  // keys (with nothing on the screen to wait for); one Escape more, which
  // the program reads before any later key, ends that.
  if (open) display_->Xdotool("key Escape");
  display_->Xdotool("mousemove 1023 767");
  return true;
}

void GameScreen::SaveScreen(const std::string& pngPath) {
  int x = 0, y = 0;
  display_->Geometry(window_, &x, &y, nullptr, nullptr);
  // The crop reaches 20 pixels left of the window and 40 above it, clamped at the screen's edge.
  Run("DISPLAY=" + display_->Name() + " import -window root -crop 540x440+" + std::to_string(std::max(0, x - 20)) +
      "+" + std::to_string(std::max(0, y - 40)) + " " + pngPath + " 2>/dev/null");
}

namespace {
uint32_t PixelOf(const fw::Ref<fw::Picture>& p, int x, int y) { return p->Graphics()->Pixel(x, y).value; }
}  // namespace

std::string GameScreen::Board(const Image& img, int pattern) const {
  const auto sheet = Resource("Tile" + std::to_string(pattern) + "Pict.png");
  std::string rows;
  for (int cy = 0; cy < 3; ++cy) {
    if (cy) rows += " / ";
    for (int cx = 0; cx < 3; ++cx) {
      int found = -1;
      for (int n = 0; n < 9 && found < 0; ++n) {
        bool same = true;
        // Each cell is sampled every 12 pixels from 4. Tile n lies in the sheet at column n % 3
        // and row n / 3, and the first tile whose samples all match is taken.
        for (int sy = 4; sy < kCell && same; sy += 12)
          for (int sx = 4; sx < kCell && same; sx += 12)
            same = img.Pixel(kCell * cx + kBoardOrigin + sx, kCell * cy + kBoardOrigin + sy) ==
                   PixelOf(sheet, kCell * (n % 3) + sx, kCell * (n / 3) + sy);
        if (same) found = n;
      }
      rows += (found < 0 ? std::string("?") : std::to_string(found)) + (cx < 2 ? " " : "");
    }
  }
  return rows;
}

bool GameScreen::Shows(const Image& img, int x, int y, const std::string& name) const {
  const auto pic = Resource(name);
  if (!pic || img.Empty()) return false;
  for (int sy = 1; sy < pic->Height(); sy += 3)
    for (int sx = 1; sx < pic->Width(); sx += 3)
      if (img.Pixel(x + sx, y + sy) != PixelOf(pic, sx, sy)) return false;
  return true;
}

bool GameScreen::RowButtonsShow(const Image& img, const std::string& name) const {
  for (int top : kRowButtonTop)
    if (!Shows(img, kRowButtonX, top, name)) return false;
  return true;
}

bool GameScreen::WaitForBoard(const std::string& rows, int pattern, int ms) {
  return WaitFor([&] { return Board(pattern) == rows; }, ms);
}

bool GameScreen::WaitForBoardOtherThan(const std::string& rows, int pattern, int ms) {
  return WaitFor(
      [&] {
        const std::string now = Board(pattern);
        // A '?' means a cell matched no tile, such as one still being redrawn, so that reading
        // does not count.
        return now != rows && now.find('?') == std::string::npos;
      },
      ms);
}

}  // namespace testsupport
