// Windows, canvases and their events, driven through real input events.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/FolderItem.h"
#include "framework/Testing.h"
#include "framework/Window.h"
#include "tests/support/AppFixture.h"
#include "tests/support/TestSupport.h"

using namespace fw;

namespace {

// Each handler below appends to this global log, so it builds up across tests. A test clears it
// just before the steps it checks, then compares the whole sequence in order.
std::vector<std::string> g_log;

// Logs each open and mouse event it gets, with the coordinates it received. Its MouseDown result
// decides whether the press belongs to this canvas.
class LogCanvas : public Canvas {
 public:
  // Returned from Event_MouseDown. True claims the press, so drag and up go to this canvas. When
  // false, PressNotTakenGoesToTheWindow expects the window's MouseDown to get the press instead.
  bool take = true;
  void Event_Open() override { g_log.push_back("open " + Name()); }
  // Coordinates are relative to the control. A press at window 25,15 on the Pad, whose Left is 20
  // and Top is 10, is logged as "down 5,5".
  bool Event_MouseDown(int32_t x, int32_t y) override {
    g_log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    return take;
  }
  void Event_MouseDrag(int32_t x, int32_t y) override {
    g_log.push_back("drag " + std::to_string(x) + "," + std::to_string(y));
  }
  void Event_MouseUp(int32_t x, int32_t y) override {
    g_log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  }
  void Event_MouseEnter() override { g_log.push_back("enter"); }
  void Event_MouseExit() override { g_log.push_back("exit"); }
  // Fills a red 10x10 square at the canvas origin. With the Pad at 20,10, that covers window
  // pixels 20..29 by 10..19, which is why the tests read red at 25,15.
  void Event_Paint(Ref<fw::Graphics> g) override {
    g->ForeColor(RGB(255, 0, 0));
    g->FillRect(0, 0, 10, 10);
  }
};

// Logs each construction hook. ConstructionOrderAndImplicitInstance expects layout, create and
// menus in that order, then the Pad's open before the window's own open.
class TestWindow : public Window {
 public:
  // This class name is the key that Window::GetImplicitWindow looks the window up by.
  TestWindow() : Window("TestWindow.TestWindow") {}
  void Layout() override {
    g_log.push_back("layout");
    // Fixes the window at 120x80 and not resizable. The screenshot tests check that width.
    SetProperties(
        *this,
        {{"Width", int32_t{120}}, {"Height", int32_t{80}}, {"Resizeable", false}, {"Title", std::string("Test")}});
  }
  void CreateControls() override {
    g_log.push_back("create");
    // The Pad spans window x 20..59 and y 10..39, so the point 70,50 used by the mouse tests lies
    // outside it.
    auto c = MakeControl<LogCanvas>("Pad");
    SetProperties(*c,
                  {{"Left", int32_t{20}}, {"Top", int32_t{10}}, {"Width", int32_t{40}}, {"Height", int32_t{30}}});
  }
  void AddMenuHandlers(Ref<Window>) override { g_log.push_back("menus"); }
  void Event_Open() override { g_log.push_back("open window"); }
  bool Event_MouseDown(int32_t x, int32_t y) override {
    g_log.push_back("window down " + std::to_string(x) + "," + std::to_string(y));
    return true;
  }
  // Close is called here with quitting false. Returning keepOpen as true makes Close return false
  // and leaves the window open.
  bool Event_CancelClose(bool quitting) override {
    g_log.push_back(std::string("cancelclose ") + (quitting ? "quitting" : "closing"));
    return keepOpen;
  }
  bool keepOpen = false;
  // Looks up the control by the name it was given in MakeControl.
  Ref<LogCanvas> Pad() { return ControlAs<LogCanvas>("Pad"); }
};

// Builds a TestWindow and runs the event loop once, so callers see it already opened. The
// construction test expects both open entries to be logged by the time this returns.
Ref<TestWindow> MakeWindow() {
  auto w = New<TestWindow>();
  w->Constructor();
  fw::testing::ProcessEvents();
  return w;
}

}  // namespace

// Closing the window must also clear the implicit instance and drop the window count back to zero.
TEST(Window, ConstructionOrderAndImplicitInstance) {
  g_log.clear();
  auto w = MakeWindow();
  EXPECT_EQ(g_log, (std::vector<std::string>{"layout", "create", "menus", "open Pad", "open window"}));
  EXPECT_EQ(Window::GetImplicitWindow("TestWindow.TestWindow"), w);
  EXPECT_EQ(WindowCount(), 1);
  EXPECT_EQ(w->Width(), 120);
  EXPECT_EQ(w->Pad()->Left(), 20);
  EXPECT_TRUE(w->Close());
  EXPECT_FALSE(Window::GetImplicitWindow("TestWindow.TestWindow"));
  EXPECT_EQ(WindowCount(), 0);
}

// With an Application registered but not yet opened, Constructor stops after the three
// construction hooks. The window's open event arrives only after OpenOnce and
// OpenControlsAndWindow.
TEST(Window, WindowsWaitForTheApplicationToOpen) {
  g_log.clear();
  auto app = New<Application>();
  RuntimeRegisterAppObject(app);
  auto w = New<TestWindow>();
  w->Constructor();
  EXPECT_EQ(g_log, (std::vector<std::string>{"layout", "create", "menus"}));
  app->OpenOnce();
  w->OpenControlsAndWindow();
  EXPECT_EQ(g_log.back(), "open window");
}

// The same window can refuse one close and accept the next. Whether it closes follows only the
// current keepOpen value.
TEST(Window, CancelCloseKeepsTheWindowOpen) {
  auto w = MakeWindow();
  w->keepOpen = true;
  EXPECT_FALSE(w->Close());
  EXPECT_TRUE(w->IsOpen());
  w->keepOpen = false;
  EXPECT_TRUE(w->Close());
  EXPECT_FALSE(w->IsOpen());
}

// The backdrop is a blue picture the same size as the Pad. The Paint event draws over it. Pixel
// 50,30 lies inside the Pad but outside the red square, so it must still show the backdrop.
TEST(Canvas, PaintsBackdropThenPaintEvent) {
  auto w = MakeWindow();
  auto back = Picture::New(40, 30, 32);
  back->Graphics()->ForeColor(RGB(0, 0, 255));
  back->Graphics()->FillRect(0, 0, 40, 30);
  w->Pad()->Backdrop(back);
  Ref<Picture> shot = fw::testing::GrabWindow(w);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->Width(), 120);
  EXPECT_EQ(shot->Graphics()->Pixel(25, 15), RGB(255, 0, 0));  // the Paint event, over the backdrop
  EXPECT_EQ(shot->Graphics()->Pixel(50, 30), RGB(0, 0, 255));  // the backdrop
}

// Worked trace: moving to 25,15 enters the Pad, and the press there is logged as 5,5. Moving to
// 70,50 logs "exit" before the drag. The drag and up stay relative to the Pad, 70-20 by 50-10,
// giving 50,40, even though the point is outside it.
TEST(Canvas, PressTakenGetsDragAndUpInControlCoordinates) {
  g_log.clear();
  auto w = MakeWindow();
  // Drops the construction entries that MakeWindow logged, so only the mouse events remain to
  // compare.
  g_log.clear();
  fw::testing::MouseMove(w, 25, 15);
  fw::testing::MousePress(w, 25, 15);
  fw::testing::MouseMove(w, 70, 50);  // outside the control, still its drag
  fw::testing::MouseRelease(w, 70, 50);
  EXPECT_EQ(g_log, (std::vector<std::string>{"enter", "down 5,5", "exit", "drag 50,40", "up 50,40"}));
}

// While the button is held, each crossing of the Pad's edge is logged before the drag that caused
// it. The return to 30,20 logs enter, then drag 10,10. Once released outside, no further exit is
// logged, and moving back in logs only "enter".
TEST(Canvas, CrossingTheEdgeDuringAPressIsReportedAtOnce) {
  auto w = MakeWindow();
  fw::testing::MouseMove(w, 25, 15);
  fw::testing::MousePress(w, 25, 15);
  g_log.clear();
  fw::testing::MouseMove(w, 70, 50);
  fw::testing::MouseMove(w, 30, 20);
  fw::testing::MouseMove(w, 70, 50);
  fw::testing::MouseRelease(w, 70, 50);  // no second exit after the release
  fw::testing::MouseMove(w, 25, 15);
  EXPECT_EQ(g_log, (std::vector<std::string>{"exit", "drag 50,40", "enter", "drag 10,10", "exit", "drag 50,40",
                                             "up 50,40", "enter"}));
}

namespace {
// Counts paints of every SelfDrawingCanvas in the run, across tests. Callers compare a difference
// or a settled value, never an absolute count.
int g_paints = 0;

// Draws on its own surface while it is painted, as picture buttons do.
class SelfDrawingCanvas : public Canvas {
 public:
  // Ignores the graphics it is given and draws on the canvas's own Graphics().
  // DrawingInPaintAsksForNoFurtherPaint expects this not to schedule another paint.
  void Event_Paint(Ref<fw::Graphics>) override {
    ++g_paints;
    Graphics()->ForeColor(RGB(0, 128, 0));
    Graphics()->FillRect(0, 0, 8, 8);
  }
};

// A resizable window that keeps the default design size.
class PlainWindow : public Window {
 public:
  // Layout is not overridden, so no size is set. AResizableWindowTakesItsDesignSize expects the
  // 300x300 default.
  PlainWindow() : Window("PlainWindow.PlainWindow") {}
  // The canvas sits at 250..269 in both axes. It is visible only if the window really is 300x300,
  // as checked at pixel 252,252.
  void CreateControls() override {
    auto c = MakeControl<SelfDrawingCanvas>("Self");
    SetProperties(
        *c, {{"Left", int32_t{250}}, {"Top", int32_t{250}}, {"Width", int32_t{20}}, {"Height", int32_t{20}}});
  }
};
}  // namespace

namespace {
// A window made only of its design properties.
class DesignWindow : public Window {
 public:
  // Keeps the design properties and applies them unchanged in Layout. This lets each case describe
  // a window purely by its property list.
  explicit DesignWindow(PropertyList design) : Window("DesignWindow.DesignWindow"), design_(std::move(design)) {}
  void Layout() override { SetProperties(*this, design_); }

 private:
  PropertyList design_;
};
}  // namespace

TEST(Window, DesignPropertiesReachThePlatformWindow) {
  struct Case {
    const char* name;
    PropertyList design;
    bool fixed, maximize, minimize, close, dialog;
  };
  // "Fixed" means the platform's minimum and maximum sizes are equal. The first case gets that
  // from its limits alone. The second gets it from Resizeable false, which also suppresses a
  // maximise button that was asked for. Frame 2 yields a dialog frame.
  const Case cases[] = {
      {"fixed by its limits, resizable flag left on",
       {{"Width", int32_t{150}},
        {"Height", int32_t{90}},
        {"MinWidth", int32_t{150}},
        {"MinHeight", int32_t{90}},
        {"MaxWidth", int32_t{150}},
        {"MaxHeight", int32_t{90}},
        {"MaximizeButton", false}},
       true,
       false,
       true,
       true,
       false},
      {"not resizable: no maximise button even when asked",
       {{"Width", int32_t{150}}, {"Height", int32_t{90}}, {"Resizeable", false}, {"MaximizeButton", true}},
       true,
       false,
       true,
       true,
       false},
      {"resizable document window",
       {{"Width", int32_t{150}}, {"Height", int32_t{90}}, {"MinWidth", int32_t{100}}, {"MaxWidth", int32_t{400}}},
       false,
       true,
       true,
       true,
       false},
      {"modal dialog frame without buttons",
       {{"Width", int32_t{150}},
        {"Height", int32_t{90}},
        {"Frame", int32_t{2}},
        {"Resizeable", false},
        {"CloseButton", false},
        {"MinimizeButton", false},
        {"MaximizeButton", false}},
       true,
       false,
       false,
       false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = New<DesignWindow>(c.design);
    w->Constructor();
    fw::testing::ProcessEvents();
    const fw::testing::WindowFrame f = fw::testing::FrameOf(w);
    EXPECT_EQ(f.contentWidth, 150);
    EXPECT_EQ(f.contentHeight, 90);
    // Fixedness is judged only from equal minimum and maximum sizes in both dimensions, not from
    // any flag.
    EXPECT_EQ(f.minWidth == f.maxWidth && f.minHeight == f.maxHeight, c.fixed);
    if (c.fixed) {
      // A fixed window's maximum must equal the frame's current width, so the window is not held
      // below or above its actual size.
      EXPECT_EQ(f.maxWidth, f.width);
    }
    EXPECT_EQ(f.maximizeButton, c.maximize);
    EXPECT_EQ(f.minimizeButton, c.minimize);
    EXPECT_EQ(f.closeButton, c.close);
    EXPECT_EQ(f.dialog, c.dialog);
    // Each case closes its window, so the next case starts with none of its own open.
    w->Close();
  }
}

// With take false, the press falls through to the window in window coordinates. The canvas then
// gets no up event, so "up 5,5" must be absent.
TEST(Canvas, PressNotTakenGoesToTheWindow) {
  auto w = MakeWindow();
  w->Pad()->take = false;
  g_log.clear();
  fw::testing::MousePress(w, 25, 15);
  fw::testing::MouseRelease(w, 25, 15);
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "window down 25,15"), g_log.end());
  EXPECT_EQ(std::find(g_log.begin(), g_log.end(), "up 5,5"), g_log.end());
}

// MouseX and MouseY report window coordinates, 33,17, not the Pad-relative 13,7.
TEST(Canvas, MousePositionInWindowCoordinates) {
  auto w = MakeWindow();
  fw::testing::MouseMove(w, 33, 17);
  EXPECT_EQ(w->Pad()->MouseX(), 33);
  EXPECT_EQ(w->Pad()->MouseY(), 17);
}

// An exception thrown from code run through CallProgram is reported on stderr, naming its type.
// RuntimeExit then returns 1.
TEST(Runtime, ExceptionInAHandlerIsReportedAndFailsTheRun) {
  ::testing::internal::CaptureStderr();
  CallProgram([] { throw NilObjectException(); });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("NilObjectException"), std::string::npos);
  EXPECT_EQ(RuntimeExit(), 1);
}

namespace {
// A window that records what reaches it.
class KeyWindow : public Window {
 public:
  // The class name can be overridden, so several KeyWindows, and subclasses such as BoxWindow, can
  // exist with distinct names.
  explicit KeyWindow(std::string className = "KeyWindow.KeyWindow") : Window(std::move(className)) {}
  void Layout() override { SetProperties(*this, {{"Width", int32_t{60}}, {"Height", int32_t{40}}}); }
  void CreateControls() override {
    auto c = MakeControl<SelfDrawingCanvas>("Self");
    SetProperties(*c, {{"Width", int32_t{20}}, {"Height", int32_t{20}}});
  }
  bool Event_KeyDown(const std::string& key) override {
    keys.push_back(key);
    return true;
  }
  // Records each close request's quitting flag. It refuses while refuse is true.
  bool Event_CancelClose(bool quitting) override {
    closes.push_back(quitting);
    return refuse;
  }
  std::vector<std::string> keys;
  std::vector<bool> closes;
  bool refuse = false;
};
}  // namespace

// Printable keys arrive as their text. Named keys arrive as the control-character strings listed
// in the expectation, not as their names.
TEST(Window, KeysReachTheWindowAsText) {
  auto w = New<KeyWindow>();
  w->Constructor();
  fw::testing::KeyPress(w, "a");
  fw::testing::KeyPress(w, "Return");
  fw::testing::KeyPress(w, "Left");
  EXPECT_EQ(w->keys, (std::vector<std::string>{"a", "\r", "\x1c"}));
}

// Waiting 50 ms first lets the first paints settle, so before is stable. Refresh(false) only
// queues a repaint. The first UpdateNow paints it once, and the second finds nothing pending.
TEST(Window, UpdateNowPaintsPendingRepaintsAtOnce) {
  auto w = New<KeyWindow>();
  w->Constructor();
  fw::testing::ProcessEvents(50);
  const int before = g_paints;
  w->ControlAs<Canvas>("Self")->Refresh(false);
  EXPECT_EQ(g_paints, before);  // asked for, not yet done
  w->UpdateNow();
  EXPECT_EQ(g_paints, before + 1);
  w->UpdateNow();  // nothing pending any more
  EXPECT_EQ(g_paints, before + 1);
}

// Index 0 is the frontmost window, so the later-constructed second window comes first.
// Out-of-range indexes on either side give a null window. Show brings first to the front, and
// closing second shifts first to index 0.
TEST(Window, WindowListRunsFrontToBack) {
  auto first = New<KeyWindow>("First.First");
  first->Constructor();
  auto second = New<KeyWindow>("Second.Second");
  second->Constructor();
  ASSERT_EQ(WindowCount(), 2);
  EXPECT_EQ(WindowAt(0), second);
  EXPECT_EQ(WindowAt(1), first);
  EXPECT_FALSE(WindowAt(2));
  EXPECT_FALSE(WindowAt(-1));
  first->Show();  // brought to the front
  EXPECT_EQ(FrontWindow(), first);
  second->Close();
  EXPECT_EQ(WindowCount(), 1);
  EXPECT_EQ(WindowAt(0), first);
}

// ShowModal returns only after the timer's fifth tick closes the window. Reaching five ticks shows
// that the timer kept firing while the modal wait ran.
TEST(Window, ShowModalReturnsOnceClosedWhileTimersKeepRunning) {
  auto modal = New<KeyWindow>("Modal.Modal");
  modal->Constructor();
  int ticks = 0;
  auto clock = New<Timer>();
  clock->Action.Attach([&] {
    if (++ticks == 5) modal->Close();
  });
  clock->Period(10);
  // Mode 2 keeps the timer firing, which the five-tick count relies on.
  clock->Mode(2);
  modal->ShowModal();
  EXPECT_EQ(ticks, 5);
  EXPECT_FALSE(modal->IsOpen());
  clock->Mode(0);
}

namespace {
// A modal box as a program designs one: a dialog frame, shown as it opens.
class BoxWindow : public KeyWindow {
 public:
  // Calls the base Layout first for the 60x40 size, then adds a dialog frame. Visible true makes
  // the box show itself as it opens, with no further call.
  BoxWindow() : KeyWindow("Box.Box") {}
  void Layout() override {
    KeyWindow::Layout();
    SetProperties(*this, {{"Frame", int32_t{2}},
                          {"Title", std::string("Box")},
                          {"Visible", true},
                          {"CloseButton", false},
                          {"MinimizeButton", false},
                          {"MaximizeButton", false}});
  }
};

// Closes the window a moment after the event loop runs again.
Ref<Timer> CloseSoon(const Ref<Window>& w) {
  auto t = New<Timer>();
  // Closes the window it captured when the timer fires.
  t->Action.Attach([w] { w->Close(); });
  t->Period(20);
  t->Mode(1);
  return t;
}
}  // namespace

// A window manager reads a window's type, owner and modality as it is
// mapped, and may lose a window withdrawn and mapped again at once. So
// however a box is opened, each platform window is mapped once, with all of
// these set by then.
TEST(Window, EachPlatformWindowIsMappedOnceWithItsModalityTypeAndOwnerSet) {
  // Shown modal, and closed again by a timer.
  const auto modal = [](const Ref<BoxWindow>& box) {
    // The returned timer is held in a local across ShowModal. Its close is what lets ShowModal
    // return.
    auto t = CloseSoon(box);
    box->ShowModal();
  };
  // maps is how many times the box's platform window is expected to be mapped. modal is whether
  // the last of those maps carried modality.
  struct Case {
    const char* name;
    bool inProgramCode;  // the box made (and the step run) inside program code
    std::function<void(const Ref<BoxWindow>&)> then;
    size_t maps;
    bool modal;
  };
  // Show and ShowModal within one program code still give a single, modal map. Showing first
  // outside program code, then letting the loop run, maps the box. A later ShowModal, or a changed
  // close button, then maps it a second time.
  const Case cases[] = {
      {"made and shown modal in one program code", true, modal, 1, true},
      {"shown, then shown modal, in one program code", true,
       [&](const Ref<BoxWindow>& box) {
         box->Show();
         modal(box);
       },
       1, true},
      {"made in program code: mapped once that code has returned", true,
       [](const Ref<BoxWindow>& box) { EXPECT_FALSE(fw::testing::Mapped(box)); }, 1, false},
      {"shown, then shown modal later", false,
       [&](const Ref<BoxWindow>& box) {
         fw::testing::ProcessEvents();
         modal(box);
       },
       2, true},
      {"shown, then given a close button", false,
       [](const Ref<BoxWindow>& box) {
         fw::testing::ProcessEvents();
         box->SetProperty("CloseButton", true);
         EXPECT_TRUE(fw::testing::FrameOf(box).closeButton);
       },
       2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto opener = New<KeyWindow>("Opener.Opener");
    opener->Constructor();
    fw::testing::ProcessEvents();
    fw::testing::WatchMaps();
    Ref<BoxWindow> box;
    // Captures by reference so the box made inside CallProgram is visible to the checks after it.
    const auto open = [&] {
      box = New<BoxWindow>();
      box->Constructor();
      c.then(box);
    };
    if (c.inProgramCode)
      CallProgram(open);
    else
      open();
    // Modal cases have already been closed by their timer when open returns, so only the non-modal
    // boxes are still mapped.
    EXPECT_EQ(fw::testing::Mapped(box), !c.modal);
    fw::testing::ProcessEvents();
    std::vector<fw::testing::MapSeen> maps = fw::testing::MapsSeen();
    // The opener's maps are recorded too. Keeping only maps titled "Box" leaves just the box's
    // own.
    std::erase_if(maps, [](const fw::testing::MapSeen& m) { return m.title != "Box"; });
    ASSERT_EQ(maps.size(), c.maps);
    for (const auto& m : maps) {
      // Every map must be a first map, not one straight after a withdrawal. It must also already
      // carry the dialog type and an owner.
      EXPECT_FALSE(m.again);
      EXPECT_TRUE(m.dialog);
      EXPECT_TRUE(m.owned);
    }
    EXPECT_EQ(maps.back().modal, c.modal);
    if (box) box->Close();
    opener->Close();
    fw::testing::ProcessEvents();
  }
}

// All windows are asked before any is closed. When a refuses the first Quit, b was asked too but
// stays open. That is why b records two quitting requests while a records one.
TEST(Window, QuittingAsksEveryWindowAndOneMayRefuse) {
  auto app = testsupport::OpenApp();
  auto a = New<KeyWindow>("A.A");
  a->Constructor();
  auto b = New<KeyWindow>("B.B");
  b->Constructor();
  a->refuse = true;
  app->Quit();
  EXPECT_TRUE(a->IsOpen());
  EXPECT_TRUE(b->IsOpen());
  EXPECT_EQ(a->closes, (std::vector<bool>{true}));
  a->refuse = false;
  app->Quit();
  EXPECT_FALSE(a->IsOpen());
  EXPECT_FALSE(b->IsOpen());
  EXPECT_EQ(b->closes, (std::vector<bool>{true, true}));
}

namespace {
// Counts paints that draw on the graphics passed in, unlike SelfDrawingCanvas.
class CountingCanvas : public Canvas {
 public:
  int paints = 0;
  void Event_Paint(Ref<fw::Graphics> g) override {
    ++paints;
    g->FillRect(0, 0, 5, 5);
  }
};

// A window with one canvas of class C, "Counter", in its top left corner.
template <class C>
class OneCanvasWindow : public Window {
 public:
  // Every instantiation, including the LayeredCanvas one, shares this class name.
  OneCanvasWindow() : Window("CountingWindow.CountingWindow") {}
  void Layout() override { SetProperties(*this, {{"Width", int32_t{90}}, {"Height", int32_t{60}}}); }
  void CreateControls() override {
    // "Counter" occupies 0..29 in both axes of the 90x60 window.
    auto c = MakeControl<C>("Counter");
    SetProperties(*c,
                  {{"Left", int32_t{0}}, {"Top", int32_t{0}}, {"Width", int32_t{30}}, {"Height", int32_t{30}}});
  }
};
using CountingWindow = OneCanvasWindow<CountingCanvas>;
}  // namespace

// With no size in its design, the window takes the 300x300 default, and the control at 250,250
// shows green at 252,252. With a 90x60 design, that point lies outside the window, so it is not
// probed.
TEST(Window, AResizableWindowTakesItsDesignSize) {
  struct Case {
    const char* name;
    std::function<Ref<Window>()> make;
    int32_t width, height;
    bool probe;  // the control near the far corner shows (green at 252,252)
  };
  const Case cases[] = {
      {"no size in its design: the default", [] { return Ref<Window>(New<PlainWindow>()); }, 300, 300, true},
      {"a size in its design", [] { return Ref<Window>(New<CountingWindow>()); }, 90, 60, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<Window> w = c.make();
    w->Constructor();
    fw::testing::ProcessEvents(20);
    Ref<Picture> shot = fw::testing::GrabWindow(w);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Width(), c.width);
    EXPECT_EQ(shot->Height(), c.height);
    if (c.probe) {
      EXPECT_EQ(shot->Graphics()->Pixel(252, 252), RGB(0, 128, 0));
    }
    w->Close();
  }
}

// After 100 ms the count has settled. Another 200 ms without growth shows that painting scheduled
// no further paint, whichever surface it drew on. Refresh followed by UpdateNow must then add
// exactly one paint.
TEST(Canvas, DrawingInPaintAsksForNoFurtherPaint) {
  struct Case {
    const char* name;
    std::function<Ref<Window>()> make;
    const char* control;
    std::function<int(const Ref<Window>&)> paints;
  };
  const Case cases[] = {
      {"on its own surface, as picture buttons do", [] { return Ref<Window>(New<PlainWindow>()); }, "Self",
       [](const Ref<Window>&) { return g_paints; }},
      {"on the graphics it is given", [] { return Ref<Window>(New<CountingWindow>()); }, "Counter",
       [](const Ref<Window>& w) { return w->ControlAs<CountingCanvas>("Counter")->paints; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<Window> w = c.make();
    w->Constructor();
    fw::testing::ProcessEvents(100);
    const int settled = c.paints(w);
    fw::testing::ProcessEvents(200);
    EXPECT_GE(settled, 1);
    EXPECT_EQ(c.paints(w), settled);
    w->ControlAs<Canvas>(c.control)->Refresh(false);
    w->UpdateNow();
    EXPECT_EQ(c.paints(w), settled + 1);
    w->Close();
  }
}

namespace {
// Records moves, and the mouse-button state as the program sees it.
class MoveCanvas : public Canvas {
 public:
  // Logs whether System::MouseDown reports the button held at each event. The expectation wants
  // held during down and drag, and already released by the up event.
  bool Event_MouseDown(int32_t, int32_t) override {
    log.push_back(std::string("down, button ") + (System::MouseDown() ? "held" : "up"));
    return true;
  }
  // Moves are relative to the Pad at 10,10. So 15,20 logs 5,10, 20,25 logs 10,15, and 70,20, off
  // the Pad, logs nothing.
  void Event_MouseMove(int32_t x, int32_t y) override {
    log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void Event_MouseDrag(int32_t, int32_t) override {
    log.push_back(std::string("drag, button ") + (System::MouseDown() ? "held" : "up"));
  }
  void Event_MouseUp(int32_t, int32_t) override {
    log.push_back(std::string("up, button ") + (System::MouseDown() ? "held" : "up"));
  }
  std::vector<std::string> log;
};

class MoveWindow : public Window {
 public:
  MoveWindow() : Window("MoveWindow.MoveWindow") {}
  void Layout() override { SetProperties(*this, {{"Width", int32_t{100}}, {"Height", int32_t{60}}}); }
  void CreateControls() override {
    auto c = MakeControl<MoveCanvas>("Pad");
    SetProperties(*c,
                  {{"Left", int32_t{10}}, {"Top", int32_t{10}}, {"Width", int32_t{40}}, {"Height", int32_t{30}}});
  }
  Ref<MoveCanvas> Pad() { return ControlAs<MoveCanvas>("Pad"); }
};
}  // namespace

TEST(Canvas, MovesWithoutAButtonAndTheButtonStateDuringAPress) {
  auto w = New<MoveWindow>();
  w->Constructor();
  fw::testing::MouseMove(w, 15, 20);
  fw::testing::MouseMove(w, 70, 20);  // off the control: no move for it
  fw::testing::MouseMove(w, 20, 25);
  fw::testing::MousePress(w, 20, 25);
  // A move while the button is held arrives as a drag, not as a move.
  fw::testing::MouseMove(w, 22, 25);
  fw::testing::MouseRelease(w, 22, 25);
  EXPECT_FALSE(System::MouseDown());
  EXPECT_EQ(w->Pad()->log, (std::vector<std::string>{"move 5,10", "move 10,15", "down, button held",
                                                     "drag, button held", "up, button up"}));
}

TEST(Canvas, MouseCursorReachesThePlatformAndNilRestoresTheDefault) {
  // The resources folder is set before the Application is made, so its ResourceFork can supply the
  // cursor the test loads.
  SetResourcesFolder(testsupport::SourceResourcesDir());
  auto app = New<Application>();
  RuntimeRegisterAppObject(app);
  Ref<MouseCursor> cursor = app->ResourceFork() ? app->ResourceFork()->GetCursor(168) : nullptr;
  ASSERT_TRUE(cursor) << "the resource file's cursor";
  app->OpenOnce();
  auto w = New<MoveWindow>();
  w->Constructor();
  Ref<RectControl> pad = w->Pad();
  // By default the control shows no cursor of its own. Setting one turns it on, and setting
  // nullptr turns it off again.
  EXPECT_FALSE(fw::testing::ShowsOwnCursor(pad));
  pad->MouseCursor(cursor);
  EXPECT_EQ(pad->MouseCursor(), cursor);
  EXPECT_TRUE(fw::testing::ShowsOwnCursor(pad));
  pad->MouseCursor(nullptr);
  EXPECT_FALSE(fw::testing::ShowsOwnCursor(pad));
}

TEST(Canvas, AnOpaqueCanvasRepaintsWithoutTheWindowUnderIt) {
  for (bool opaque : {false, true}) {
    SCOPED_TRACE(opaque ? "opaque" : "transparent");
    auto w = MakeWindow();
    // The backdrop matches the 40x30 Pad, so the canvas covers every one of its pixels. That is
    // what opaque relies on.
    auto back = Picture::New(40, 30, 32);  // with it the canvas covers every pixel
    back->Graphics()->ForeColor(RGB(0, 0, 255));
    back->Graphics()->FillRect(0, 0, 40, 30);
    w->Pad()->Backdrop(back);
    w->Pad()->Opaque(opaque);
    EXPECT_EQ(w->Pad()->Opaque(), opaque);
    fw::testing::ProcessEvents(50);
    // Watching starts after the first paints settle, so only the refresh below is counted.
    fw::testing::WatchPaints(w);
    w->Pad()->Refresh(false);
    w->UpdateNow();
    fw::testing::ProcessEvents(50);
    // An opaque canvas repaints without any paint of the window's content beneath it. A
    // transparent one needs exactly one such paint.
    EXPECT_EQ(fw::testing::PaintsSeen().contentPaints, opaque ? 0 : 1);
    // The same frame either way.
    Ref<Picture> shot = fw::testing::GrabWindow(w);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Graphics()->Pixel(25, 15), RGB(255, 0, 0));
    EXPECT_EQ(shot->Graphics()->Pixel(50, 30), RGB(0, 0, 255));
    w->Close();
  }
}

namespace {
// Paints in several steps, reading back between them, on one painter.
class LayeredCanvas : public Canvas {
 public:
  // Holds the pixel read back after each drawing step, so the test can check that each step is
  // visible to the next.
  std::vector<Color> seen;
  void Event_Paint(Ref<fw::Graphics> g) override {
    seen.clear();
    g->ForeColor(RGB(255, 0, 0));
    g->FillRect(0, 0, 30, 30);
    seen.push_back(g->Pixel(3, 3));
    g->Pixel(3, 3, RGB(0, 255, 0));
    seen.push_back(g->Pixel(3, 3));
    auto dot = Picture::New(2, 2, 32);
    dot->Graphics()->ForeColor(RGB(0, 0, 255));
    dot->Graphics()->FillRect(0, 0, 2, 2);
    // The 2x2 blue dot covers 3..4 in both axes. So 3,3 turns blue, and 3,4 stays blue after the
    // yellow 1x1 fill at 4,4.
    g->DrawPicture(dot, 3, 3);
    seen.push_back(g->Pixel(3, 3));
    g->ForeColor(RGB(255, 255, 0));
    g->FillRect(4, 4, 1, 1);
    seen.push_back(g->Pixel(4, 4));
    seen.push_back(g->Pixel(3, 4));
  }
};
}  // namespace

TEST(Canvas, EachDrawingStepOfAPaintIsThereForTheNext) {
  auto w = New<OneCanvasWindow<LayeredCanvas>>();
  w->Constructor();
  fw::testing::ProcessEvents(50);
  auto c = w->ControlAs<LayeredCanvas>("Counter");
  c->Refresh(false);
  w->UpdateNow();
  EXPECT_EQ(c->seen, (std::vector<Color>{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0),
                                         RGB(0, 0, 255)}));
  // The grab shows the final state. The dot and the yellow pixel are on top, and 10,10 still has
  // the first red fill.
  Ref<Picture> shot = fw::testing::GrabControl(c);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->Graphics()->Pixel(3, 3), RGB(0, 0, 255));
  EXPECT_EQ(shot->Graphics()->Pixel(4, 4), RGB(255, 255, 0));
  EXPECT_EQ(shot->Graphics()->Pixel(10, 10), RGB(255, 0, 0));
}

// Ticks every 20 ms for 200 ms, so at least 3 are expected.
TEST(Window, ARepaintAtOnceInATickLeavesNoRepaintWaiting) {
  // A timer's handler asks for a repaint, and paints it at once or leaves
  // it to the event loop; every tick is painted either way, and only the
  // left one asks the loop for a repaint.
  for (bool now : {true, false}) {
    SCOPED_TRACE(now ? "painted at once" : "left to the loop");
    auto w = New<CountingWindow>();
    w->Constructor();
    fw::testing::ProcessEvents(50);
    auto c = w->ControlAs<CountingCanvas>("Counter");
    fw::testing::WatchPaints(w);
    const int before = c->paints;
    int ticks = 0;
    auto tick = New<Timer>();
    tick->Action.Attach([&] {
      ++ticks;
      c->Refresh(false);
      if (now) w->UpdateNow();
    });
    tick->Period(20);
    tick->Mode(2);
    fw::testing::ProcessEvents(200);
    tick->Mode(0);
    // After the timer is stopped, this lets a repaint left to the loop be painted before counting.
    fw::testing::ProcessEvents(50);
    EXPECT_GE(ticks, 3);
    if (now) {
      // Painted at once, each tick adds exactly one paint, and the loop is never asked for an
      // update.
      EXPECT_EQ(c->paints - before, ticks);
      EXPECT_EQ(fw::testing::PaintsSeen().updateRequests, 0);
    } else {
      // Left to the loop, refreshes may merge, so only at least one paint and one update request
      // are required.
      EXPECT_GE(c->paints - before, 1);
      EXPECT_GE(fw::testing::PaintsSeen().updateRequests, 1);
    }
    w->Close();
  }
}
