// The choice of the platform at start, before the platform is asked: from
// the environment, the platform plugins installed and the displays that
// answer. The run time gives it the process's environment and the real
// probes; a test gives it its own. Plain C++; seen by framework .cpp files
// and the choice's unit test.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace fw::platform {

// What the choice reads of the environment.
struct Environment {
  std::string display;         // DISPLAY
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string sessionType;     // XDG_SESSION_TYPE
  std::string requested;       // QT_QPA_PLATFORM
};

// How the choice finds out what is installed and what answers. A display's
// probe may block; it runs on a thread of its own and is given up on after
// `answerTime`: long enough for a slow remote display, short enough that a
// server that accepts and never answers (a hung server, a stale forwarded
// socket) ends the start soon. A display that a later rule may need is
// probed alongside the one waited for once that one has not answered in
// `alongsideAfter`: long enough that a display that answers spares the
// others a connection (an X server started on demand is not started for
// nothing).
struct Probes {
  std::function<bool(const std::string& name)> pluginInstalled;
  std::function<bool(const std::string& display)> xServerAnswers;
  std::function<bool(const std::string& socket)> waylandCompositorAnswers;
  std::chrono::milliseconds answerTime{5000};
  std::chrono::milliseconds alongsideAfter{250};
};

struct Choice {
  std::string platform;  // as it is named to the platform
  std::string missing;   // why there is none: what cannot be used
};

// The first of the platforms `requested` names that can be used, then
// Wayland where the session is one, then X. A platform is used where its
// plugin is installed and its display, if it needs one, answers; one that
// needs no display is taken as named. Each display is probed at most once,
// and the probes overlap, so the choice waits little more than
// `answerTime`.
Choice ChoosePlatform(const Environment& env, const Probes& probes);

// The process's environment, and the probes of this system.
Environment ProcessEnvironment();
Probes SystemProbes();

}  // namespace fw::platform
