// The choice of the platform at start: over the environment, the platform
// plugins installed and the displays that answer, with the probes stood in
// for.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/PlatformChoicePrivate.h"

using fw::platform::Choice;
using fw::platform::ChoosePlatform;
using fw::platform::Environment;
using fw::platform::Probes;

namespace {

const std::set<std::string> kAll = {"xcb", "wayland", "wayland-egl", "offscreen", "minimal"};
const std::set<std::string> kNoWayland = {"xcb", "offscreen", "minimal"};
const std::set<std::string> kNoXcb = {"wayland", "offscreen", "minimal"};

// What the stand-in probes were asked. Shared with the probes' threads.
struct Asked {
  std::mutex m;
  std::vector<std::string> x, wayland;
};

struct ChoiceCase {
  const char* name;
  Environment env;  // DISPLAY, WAYLAND_DISPLAY, XDG_SESSION_TYPE, QT_QPA_PLATFORM
  std::set<std::string> installed;
  bool xAnswers;
  bool waylandAnswers;
  std::string platform;
  std::string missing;
  std::vector<std::string> xProbed;        // the displays probed, in order
  std::vector<std::string> waylandProbed;  // the sockets probed
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class PlatformChoiceTable : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PlatformChoiceTable, ChoosesTheFirstUsablePlatformProbingEachDisplayAtMostOnce) {
  const ChoiceCase& c = GetParam();
  auto asked = std::make_shared<Asked>();
  Probes probes;
  probes.pluginInstalled = [installed = c.installed](const std::string& name) {
    return installed.count(name) > 0;
  };
  probes.xServerAnswers = [asked, answer = c.xAnswers](const std::string& display) {
    std::lock_guard<std::mutex> lock(asked->m);
    asked->x.push_back(display);
    return answer;
  };
  probes.waylandCompositorAnswers = [asked, answer = c.waylandAnswers](const std::string& socket) {
    std::lock_guard<std::mutex> lock(asked->m);
    asked->wayland.push_back(socket);
    return answer;
  };
  // Every probe here answers at once: no display is ever slow enough for
  // another to be probed alongside it.
  probes.answerTime = std::chrono::seconds(60);
  probes.alongsideAfter = probes.answerTime;

  const Choice choice = ChoosePlatform(c.env, probes);
  EXPECT_EQ(choice.platform, c.platform);
  EXPECT_EQ(choice.missing, c.missing);
  std::lock_guard<std::mutex> lock(asked->m);
  EXPECT_EQ(asked->x, c.xProbed);
  EXPECT_EQ(asked->wayland, c.waylandProbed);
}

const std::string kNoCompositor = "no Wayland compositor answers at WAYLAND_DISPLAY=";

const std::string kNoX = "no X server answers at DISPLAY=:1";
const std::string kNeither = "neither DISPLAY nor WAYLAND_DISPLAY is set";
const std::string kNoDisplay = "DISPLAY is not set and ";
const std::string kBogus = "Qt's bogus platform plugin is not installed and ";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Platform, PlatformChoiceTable, ::testing::Values(
  // name, {DISPLAY, WAYLAND_DISPLAY, XDG_SESSION_TYPE, QT_QPA_PLATFORM}, plugins installed, X answers,
  // Wayland answers, platform chosen, what is missing, X displays probed, Wayland sockets probed.
  // The session's own rules: Wayland where the session is one, then X.
  ChoiceCase{"XWhereDisplayAnswers", {":1", "", "", ""}, kAll, true, true, "xcb", "", {":1"}, {}},
  ChoiceCase{"NoDisplayAtAll", {"", "", "", ""}, kAll, true, true, "", kNeither, {}, {}},
  ChoiceCase{"XThatDoesNotAnswer", {":1", "", "", ""}, kAll, false, true, "", kNoX, {":1"}, {}},
  ChoiceCase{"XWithoutItsPlugin", {":1", "", "", ""}, kNoXcb, true, true, "",
             "Qt's xcb platform plugin is not installed", {}, {}},
  ChoiceCase{"WaylandAlone", {"", "wayland-1", "", ""}, kAll, true, true, "wayland", "", {}, {"wayland-1"}},
  ChoiceCase{"WaylandWithXToFallBackOn", {":1", "wayland-1", "", ""}, kAll, true, true, "wayland;xcb", "",
             {}, {"wayland-1"}},
  ChoiceCase{"WaylandSessionWithoutASocketName", {"", "", "wayland", ""}, kAll, true, true, "wayland", "",
             {}, {"wayland-0"}},
  ChoiceCase{"WaylandWithoutItsPluginBesideX", {":1", "wayland-1", "", ""}, kNoWayland, true, true, "xcb", "",
             {":1"}, {}},
  ChoiceCase{"WaylandThatDoesNotAnswerBesideX", {":1", "wayland-1", "wayland", ""}, kAll, true, false, "xcb", "",
             {":1"}, {"wayland-1"}},
  ChoiceCase{"WaylandWithoutItsPluginNoDisplay", {"", "wayland-1", "", ""}, kNoWayland, true, true, "",
             kNoDisplay + "Qt's wayland platform plugin is not installed", {}, {}},
  ChoiceCase{"WaylandThatDoesNotAnswerNoDisplay", {"", "wayland-1", "", ""}, kAll, true, false, "",
             kNoDisplay + kNoCompositor + "wayland-1", {}, {"wayland-1"}},
  ChoiceCase{"NeitherAnswers", {":1", "", "wayland", ""}, kAll, false, false, "",
             kNoX + " and " + kNoCompositor + "wayland-0", {":1"}, {"wayland-0"}},
  // Named in QT_QPA_PLATFORM: a display that two rules need is probed once.
  ChoiceCase{"WaylandNamedAndTheSessionsDoesNotAnswer", {"", "wayland-1", "wayland", "wayland"}, kAll, true, false,
             "", kNoDisplay + kNoCompositor + "wayland-1", {}, {"wayland-1"}},
  ChoiceCase{"WaylandNamedNeitherAnswers", {":1", "", "wayland", "wayland"}, kAll, false, false, "",
             kNoX + " and " + kNoCompositor + "wayland-0", {":1"}, {"wayland-0"}},
  ChoiceCase{"XNamedDoesNotAnswer", {":1", "", "", "xcb"}, kAll, false, true, "", kNoX, {":1"}, {}},
  ChoiceCase{"XNamedWithOptions", {":1", "", "", "xcb:nograb"}, kAll, true, true, "xcb:nograb", "", {":1"}, {}},
  ChoiceCase{"XNamedBeforeWayland", {":1", "wayland-1", "", "xcb;wayland"}, kAll, true, true, "xcb", "",
             {":1"}, {}},
  ChoiceCase{"WaylandNamedBeforeXDoesNotAnswer", {":1", "wayland-1", "", "wayland;xcb"}, kAll, true, false, "xcb",
             "", {":1"}, {"wayland-1"}},
  ChoiceCase{"WaylandEglNamed", {"", "wayland-1", "", "wayland-egl"}, kAll, true, true, "wayland-egl", "",
             {}, {"wayland-1"}},
  // Names whose plugin is missing are passed over.
  ChoiceCase{"MissingNameBesideX", {":1", "", "", "bogus"}, kAll, true, true, "xcb", "", {":1"}, {}},
  ChoiceCase{"MissingNameThenX", {":1", "", "", "bogus;xcb"}, kAll, true, true, "xcb", "", {":1"}, {}},
  ChoiceCase{"MissingNameNoDisplay", {"", "", "", "bogus"}, kAll, true, true, "", kBogus + kNeither, {}, {}},
  ChoiceCase{"MissingNamesNoDisplay", {"", "", "", "bogus;nope;bogus"}, kAll, true, true, "",
             kBogus + "Qt's nope platform plugin is not installed and " + kNeither, {}, {}},
  ChoiceCase{"MissingNameXDoesNotAnswer", {":1", "", "", "bogus"}, kAll, false, true, "", kBogus + kNoX,
             {":1"}, {}},
  ChoiceCase{"MissingNameWaylandDoesNotAnswer", {"", "wayland-1", "", "bogus"}, kAll, true, false, "",
             kBogus + kNoDisplay + kNoCompositor + "wayland-1", {}, {"wayland-1"}},
  // A platform that needs no display is taken as named, with the installed
  // names after it.
  ChoiceCase{"NoDisplayNeeded", {":1", "wayland-1", "wayland", "offscreen"}, kAll, true, true, "offscreen", "",
             {}, {}},
  ChoiceCase{"NoDisplayNeededThenTheInstalledOnes", {"", "", "", "bogus;offscreen;nope;minimal"}, kAll, true, true,
             "offscreen;minimal", "", {}, {}}),
  [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A probe that answers only when the test lets it: a display that takes the
// connection and never answers.
struct Silent {
  std::mutex m;
  std::condition_variable released;
  bool release = false;
  std::atomic<int> xCalls{0}, waylandCalls{0};
  std::atomic<std::chrono::steady_clock::rep> xAskedAt{0};
  void Hold() {
    std::unique_lock<std::mutex> lock(m);
    released.wait(lock, [&] { return release; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m);
    release = true;
    released.notify_all();
  }
};

// A Wayland session whose compositor and X server both never answer: the X
// server, which a later rule may need, is probed while the compositor is
// still being waited for, each once, and the choice gives up on both.
TEST(Platform, ADisplayThatALaterRuleMayNeedIsProbedWhileASilentOneIsWaitedFor) {
  for (const char* requested : {"", "wayland"}) {
    SCOPED_TRACE(std::string("QT_QPA_PLATFORM=") + requested);
    auto silent = std::make_shared<Silent>();
    Probes probes;
    probes.pluginInstalled = [](const std::string&) { return true; };
    probes.waylandCompositorAnswers = [silent](const std::string&) {
      ++silent->waylandCalls;
      silent->Hold();
      return true;
    };
    probes.xServerAnswers = [silent](const std::string&) {
      ++silent->xCalls;
      silent->xAskedAt = std::chrono::steady_clock::now().time_since_epoch().count();
      silent->Hold();
      return true;
    };
    probes.answerTime = std::chrono::seconds(2);
    probes.alongsideAfter = std::chrono::milliseconds(20);
    const auto start = std::chrono::steady_clock::now();
    const Choice choice = ChoosePlatform({":1", "wayland-1", "wayland", requested}, probes);
    EXPECT_EQ(choice.platform, "");
    EXPECT_EQ(choice.missing, "no X server answers at DISPLAY=:1 and " + kNoCompositor + "wayland-1");
    // Asked long before the compositor's bound had passed (after it, the
    // probes would have run one after the other).
    const auto xAsked = std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(silent->xAskedAt));
    EXPECT_LT(xAsked - start, probes.answerTime / 2);
    EXPECT_EQ(silent->waylandCalls, 1);
    EXPECT_EQ(silent->xCalls, 1);
    silent->Release();
  }
}

}  // namespace
