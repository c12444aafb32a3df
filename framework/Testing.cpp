/*
 * Drives framework windows in tests by turning points in a window's content coordinates into
 * synthetic Qt input on its top-level platform window, then running the event loop so the
 * program's handlers have run before each call returns. Other functions read back what the Qt
 * widgets behind a WindowImpl hold: sizes, flags, menu title positions and grabbed images. Two
 * event filters, each made on first use and never deleted, collect paints of one watched window
 * and maps of every top-level window; WatchPaints and WatchMaps restart them, and PaintsSeen and
 * MapsSeen copy out what they gathered.
 */
#include "framework/Testing.h"

#include <QApplication>
#include <QTimer>
#include <QEventLoop>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "framework/Application.h"
#include "framework/Window.h"
#include "framework/WidgetsPrivate.h"

namespace fw::testing {

namespace {

// Gives the platform window that receives the events and stores in `offset` where the content
// area's origin lies in the top widget, so content point (x, y) is sent at offset + (x, y); with a
// 24-pixel menu bar above the content, (10, 5) is sent at (10, 29). A hidden window is shown first
// so that it has a platform window; nullptr when its widgets are gone.
QWindow* HandleOf(const Ref<Window>& w, QPoint* offset) {
  WindowImpl* impl = w->Impl();
  if (!impl->top || !impl->content) return nullptr;
  if (!impl->top->isVisible()) impl->top->show();
  *offset = impl->content->mapTo(impl->top, QPoint(0, 0));
  return impl->top->windowHandle();
}

// Any other string gives Key_unknown, which KeyPress then types as text.
Qt::Key KeyFor(const std::string& key) {
  if (key == "Escape") return Qt::Key_Escape;
  if (key == "Return") return Qt::Key_Return;
  if (key == "Tab") return Qt::Key_Tab;
  if (key == "Left") return Qt::Key_Left;
  if (key == "Right") return Qt::Key_Right;
  if (key == "Up") return Qt::Key_Up;
  if (key == "Down") return Qt::Key_Down;
  if (key == "Space" || key == " ") return Qt::Key_Space;
  if (key.size() == 1) {
    const char c = key[0];
    if (c >= 'a' && c <= 'z') return static_cast<Qt::Key>(Qt::Key_A + (c - 'a'));
    if (c >= 'A' && c <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (c - 'A'));
    if (c >= '0' && c <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (c - '0'));
  }
  return Qt::Key_unknown;
}

// RGB32 makes every pixel opaque, so grabs compare the same whatever alpha the widget's image had.
Ref<Picture> FromImage(const QImage& image) {
  auto data = std::make_shared<PictureData>();
  data->image = image.convertToFormat(QImage::Format_RGB32);
  data->depth = 32;
  return New<Picture>(std::move(data));
}

}  // namespace

// The offscreen platform is chosen only when neither variable is set, before RuntimeInit brings
// the platform up.
void InitForTests(int argc, char** argv) {
  // Headless unless the test is given a display on purpose.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  RuntimeInit(argc, argv);
}

// The status is stored first because RuntimeExit reads it.
void ShutdownForTests(int result) {
  runtime::SetExitStatus(result);
  RuntimeExit();
}

void StartApplication() { runtime::OpenApplication(); }

// Pending events run even when ms is 0; the nested loop lets timers and queued calls fire during
// the wait, which a plain sleep would not.
void ProcessEvents(int32_t ms) {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (ms <= 0) return;
  // Sleeps in the event loop until the time is up, as a running program does.
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

void MouseMove(const Ref<Window>& w, int32_t x, int32_t y) {
  QPoint off;
  QWindow* h = HandleOf(w, &off);
  if (h == nullptr) return;
  // A display tells a window when the pointer enters it; a synthetic move
  // does not, so the first move starts just outside the window, and the
  // control under the pointer then gets its enter as on a display.
  static std::vector<QPointer<QWindow>> entered;
  if (std::find(entered.begin(), entered.end(), h) == entered.end()) {
    entered.push_back(h);
    QTest::mouseMove(h, QPoint(-1, -1));
  }
  QTest::mouseMove(h, off + QPoint(x, y));
  ProcessEvents();
}

void MousePress(const Ref<Window>& w, int32_t x, int32_t y) {
  QPoint off;
  if (QWindow* h = HandleOf(w, &off)) QTest::mousePress(h, Qt::LeftButton, Qt::NoModifier, off + QPoint(x, y));
  ProcessEvents();
}

void MouseRelease(const Ref<Window>& w, int32_t x, int32_t y) {
  QPoint off;
  if (QWindow* h = HandleOf(w, &off)) QTest::mouseRelease(h, Qt::LeftButton, Qt::NoModifier, off + QPoint(x, y));
  ProcessEvents();
}

// Move, press and release at one point, with the event loop run after each.
void Click(const Ref<Window>& w, int32_t x, int32_t y) {
  MouseMove(w, x, y);
  MousePress(w, x, y);
  MouseRelease(w, x, y);
}

// Keys go to the focused widget, as real keys do, or to the top widget when nothing has focus; an
// unknown name is typed as text, and an empty key sends nothing but still runs pending events.
void KeyPress(const Ref<Window>& w, const std::string& key, bool ctrl) {
  WindowImpl* impl = w->Impl();
  if (!impl->top) return;
  QWidget* target = impl->top->focusWidget() ? impl->top->focusWidget() : impl->top.data();
  const Qt::Key k = KeyFor(key);
  const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
  if (k != Qt::Key_unknown)
    QTest::keyClick(target, k, mods);
  else if (!key.empty())
    QTest::keyClicks(target, QString::fromStdString(key), mods);
  ProcessEvents();
}

// The title's rectangle is in menu bar coordinates: mapped up to the top widget, then down into
// the content, which lies below the bar.
bool MenuTitleCenter(const Ref<Window>& w, int32_t i, int32_t* x, int32_t* y) {
  WindowImpl* impl = w->Impl();
  QMenuBar* bar = impl->menuBarWidget;
  if (bar == nullptr || !impl->content || !bar->isVisible()) return false;
  const QList<QAction*> titles = bar->actions();
  if (i < 0 || i >= titles.size()) return false;
  const QRect r = bar->actionGeometry(titles[i]);
  if (r.isEmpty()) return false;
  const QPoint p = impl->content->mapFrom(impl->top, bar->mapTo(impl->top, r.center()));
  *x = p.x();
  *y = p.y();
  return true;
}

// The layout is activated first so the sizes include changes not yet laid out; with its widgets
// gone the window gives a zero frame. The type is compared under WindowType_Mask because Dialog
// shares bits with Window.
WindowFrame FrameOf(const Ref<Window>& w) {
  WindowFrame f;
  WindowImpl* impl = w->Impl();
  if (!impl->top || !impl->content) return f;
  QWidget* top = impl->top;
  if (top->layout()) top->layout()->activate();
  f.contentWidth = impl->content->width();
  f.contentHeight = impl->content->height();
  f.width = top->width();
  f.height = top->height();
  f.minWidth = top->minimumWidth();
  f.minHeight = top->minimumHeight();
  f.maxWidth = top->maximumWidth();
  f.maxHeight = top->maximumHeight();
  const Qt::WindowFlags flags = top->windowFlags();
  f.closeButton = flags.testFlag(Qt::WindowCloseButtonHint);
  f.minimizeButton = flags.testFlag(Qt::WindowMinimizeButtonHint);
  f.maximizeButton = flags.testFlag(Qt::WindowMaximizeButtonHint);
  f.dialog = (flags & Qt::WindowType_Mask) == Qt::Dialog;
  if (impl->menuBarWidget && impl->menuBarWidget->isVisible())
    f.menuTitles = static_cast<int32_t>(impl->menuBarWidget->actions().size());
  f.title = top->windowTitle().toStdString();
  return f;
}

bool ShowsOwnCursor(const Ref<RectControl>& c) {
  if (!c || !c->Widget() || !c->Widget()->widget) return false;
  return c->Widget()->widget->testAttribute(Qt::WA_SetCursor);
}

Ref<Picture> GrabWindow(const Ref<Window>& w) {
  WindowImpl* impl = w->Impl();
  if (!impl->content) return nullptr;
  return FromImage(impl->content->grab().toImage());
}

namespace {
// Counts only the update requests of the top widget that come from the event loop, and every paint
// of the content widget.
class PaintWatcher : public QObject {
 public:
  PaintCounts counts;
  QPointer<QWidget> top, content;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // A repaint at once sends the window an update request from within the
    // program's code; one that waited in the queue arrives from the loop.
    if (o == top && e->type() == QEvent::UpdateRequest && !runtime::InProgramCode()) ++counts.updateRequests;
    if (o == content && e->type() == QEvent::Paint) ++counts.contentPaints;
    // Events are never consumed, so watching changes nothing the window does.
    return false;
  }
};

PaintWatcher& Watcher() {
  static PaintWatcher* watcher = new PaintWatcher;
  return *watcher;
}
}  // namespace

// One window is watched at a time: the last one's filters come off before the counts restart.
void WatchPaints(const Ref<Window>& w) {
  PaintWatcher& pw = Watcher();
  if (pw.top) pw.top->removeEventFilter(&pw);
  if (pw.content) pw.content->removeEventFilter(&pw);
  pw.counts = PaintCounts{};
  pw.top = w->Impl()->top.data();
  pw.content = w->Impl()->content.data();
  if (pw.top) pw.top->installEventFilter(&pw);
  if (pw.content) pw.content->installEventFilter(&pw);
}

PaintCounts PaintsSeen() { return Watcher().counts; }

Ref<Picture> GrabControl(const Ref<RectControl>& c) {
  if (!c || !c->Widget() || !c->Widget()->widget) return nullptr;
  return FromImage(c->Widget()->widget->grab().toImage());
}

namespace {
// Treats a Show of a top-level QWindow, other than a popup or tooltip, as a map; `mapped` keeps
// windows seen, pruned of destroyed ones, so `again` holds only while the same QWindow lives.
class MapWatcher : public QObject {
 public:
  std::vector<MapSeen> seen;
  std::vector<QPointer<QWindow>> mapped;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = e->type() == QEvent::Show ? qobject_cast<QWindow*>(o) : nullptr;
    if (w == nullptr || !w->isTopLevel() || w->type() == Qt::Popup || w->type() == Qt::ToolTip) return false;
    std::erase_if(mapped, [](const QPointer<QWindow>& p) { return p.isNull(); });
    const bool again = std::find(mapped.begin(), mapped.end(), w) != mapped.end();
    if (!again) mapped.emplace_back(w);
    seen.push_back(MapSeen{w->title().toStdString(), again, w->modality() == Qt::ApplicationModal,
                           w->type() == Qt::Dialog, w->transientParent() != nullptr});
    return false;
  }
};

// The filter goes on the application at the first call, so maps before the first WatchMaps or
// MapsSeen are not recorded.
MapWatcher& Maps() {
  static MapWatcher* watcher = [] {
    auto* m = new MapWatcher;
    qApp->installEventFilter(m);
    return m;
  }();
  return *watcher;
}
}  // namespace

void WatchMaps() { Maps().seen.clear(); }

std::vector<MapSeen> MapsSeen() { return Maps().seen; }

// A window whose show is held back is not mapped yet, so it reads false here.
bool Mapped(const Ref<Window>& w) { return w->Impl()->top && w->Impl()->top->isVisible(); }

}  // namespace fw::testing
