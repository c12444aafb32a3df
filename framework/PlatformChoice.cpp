// The choice of the platform, and the probes it runs on this system: the
// platform plugins' descriptions, an X connection, a Wayland sync.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QSettings>
#include <QStringList>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "framework/PlatformChoicePrivate.h"

namespace fw::platform {

namespace {

using Clock = std::chrono::steady_clock;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1)
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

// One display's probe, started at most once, on a thread of its own: a
// server that accepts and never answers holds that thread for good, and the
// start goes on without it once the bound has passed.
class DisplayProbe {
 public:
  void Start(const std::function<bool(const std::string&)>& probe, const std::string& name,
             std::chrono::milliseconds bound) {
    if (state_) return;
    state_ = std::make_shared<State>();
    state_->until = Clock::now() + bound;
    std::thread([state = state_, probe, name] {
      const bool answered = probe(name);
      std::lock_guard<std::mutex> lock(state->m);
      state->answered = answered;
      state->done.notify_all();
    }).detach();
  }

  // Whether it answered, once it has or its bound has passed; nothing while
  // neither has happened by `deadline`.
  std::optional<bool> AnswerBy(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(state_->m);
    state_->done.wait_until(lock, std::min(deadline, state_->until), [&] { return state_->answered.has_value(); });
    if (state_->answered) return *state_->answered;
    if (Clock::now() >= state_->until) return false;
    return std::nullopt;
  }

 private:
  struct State {
    std::mutex m;
    std::condition_variable done;
    std::optional<bool> answered;
    Clock::time_point until;
  };
  std::shared_ptr<State> state_;
};

enum class Needs { kNothing, kX, kWayland };

// One way to start: an entry of QT_QPA_PLATFORM (`entry` its index) or a rule
// of the session (`platform` as it is named).
struct Rule {
  std::string plugin;
  Needs needs;
  int entry;
  std::string platform;
};

Needs DisplayNeeded(const std::string& plugin) {
  if (plugin == "xcb") return Needs::kX;
  if (plugin.rfind("wayland", 0) == 0) return Needs::kWayland;
  return Needs::kNothing;
}

std::string NotInstalled(const std::string& plugin) {
  return "Qt's " + plugin + " platform plugin is not installed";
}

}  // namespace

Choice ChoosePlatform(const Environment& env, const Probes& probes) {
  const std::vector<std::string> entries = Split(env.requested, ';');
  auto pluginOf = [&](size_t i) { return entries[i].substr(0, entries[i].find(':')); };
  std::vector<Rule> rules;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string plugin = pluginOf(i);
    if (!plugin.empty()) rules.push_back({plugin, DisplayNeeded(plugin), static_cast<int>(i), {}});
  }
  if (!env.waylandDisplay.empty() || env.sessionType == "wayland")
    rules.push_back({"wayland", Needs::kWayland, -1, env.display.empty() ? "wayland" : "wayland;xcb"});
  rules.push_back({"xcb", Needs::kX, -1, "xcb"});

  std::map<std::string, bool> installed;
  auto isInstalled = [&](const std::string& plugin) {
    auto found = installed.find(plugin);
    if (found == installed.end()) found = installed.emplace(plugin, probes.pluginInstalled(plugin)).first;
    return found->second;
  };
  const std::string socket = env.waylandDisplay.empty() ? "wayland-0" : env.waylandDisplay;
  DisplayProbe x, wayland;
  auto probeOf = [&](Needs needs) -> DisplayProbe& {
    if (needs == Needs::kX)
      x.Start(probes.xServerAnswers, env.display, probes.answerTime);
    else
      wayland.Start(probes.waylandCompositorAnswers, socket, probes.answerTime);
    return needs == Needs::kX ? x : wayland;
  };
  // Whether the rule can be used, as far as its plugin and display go.
  auto canProbe = [&](const Rule& rule) {
    return !(rule.needs == Needs::kX && env.display.empty()) && isInstalled(rule.plugin);
  };

  bool waylandTried = false;
  std::string waylandPlugin = "wayland";
  for (size_t k = 0; k < rules.size(); ++k) {
    const Rule& rule = rules[k];
    if (rule.needs == Needs::kWayland) {
      waylandTried = true;
      waylandPlugin = rule.plugin;
    }
    if (!canProbe(rule)) continue;
    bool usable = true;
    if (rule.needs != Needs::kNothing) {
      DisplayProbe& probe = probeOf(rule.needs);
      std::optional<bool> answer = probe.AnswerBy(Clock::now() + probes.alongsideAfter);
      if (!answer) {
        for (size_t j = k + 1; j < rules.size(); ++j)
          if (rules[j].needs != Needs::kNothing && rules[j].needs != rule.needs && canProbe(rules[j]))
            probeOf(rules[j].needs);
        answer = probe.AnswerBy(Clock::time_point::max());
      }
      usable = *answer;
    }
    if (!usable) continue;
    if (rule.entry < 0) return {rule.platform, {}};
    // A platform that needs no display is named with the installed ones
    // after it, which the platform tries in turn should it fail to start.
    std::string platform = entries[static_cast<size_t>(rule.entry)];
    if (rule.needs == Needs::kNothing)
      for (size_t j = static_cast<size_t>(rule.entry) + 1; j < entries.size(); ++j)
        if (!pluginOf(j).empty() && isInstalled(pluginOf(j))) platform += ";" + entries[j];
    return {platform, {}};
  }

  // None can be used: what was asked for and is not installed, then why
  // neither display can be used.
  std::vector<std::string> parts;
  for (const Rule& rule : rules) {
    const std::string part = NotInstalled(rule.plugin);
    if (rule.needs == Needs::kNothing && !isInstalled(rule.plugin) &&
        std::find(parts.begin(), parts.end(), part) == parts.end())
      parts.push_back(part);
  }
  std::string displays;
  if (!waylandTried && env.display.empty()) {
    displays = "neither DISPLAY nor WAYLAND_DISPLAY is set";
  } else {
    displays = env.display.empty()   ? std::string("DISPLAY is not set")
               : !isInstalled("xcb") ? NotInstalled("xcb")
                                     : "no X server answers at DISPLAY=" + env.display;
    if (waylandTried)
      displays += " and " + (isInstalled(waylandPlugin)
                                 ? "no Wayland compositor answers at WAYLAND_DISPLAY=" + socket
                                 : NotInstalled(waylandPlugin));
  }
  parts.push_back(displays);
  std::string missing;
  for (const std::string& part : parts) missing += (missing.empty() ? "" : " and ") + part;
  return {{}, missing};
}

Environment ProcessEnvironment() {
  return {Env("DISPLAY"), Env("WAYLAND_DISPLAY"), Env("XDG_SESSION_TYPE"), Env("QT_QPA_PLATFORM")};
}

namespace {

// Whether an X server answers at `display`. A server that accepts and never
// answers blocks this for good.
bool XServerAnswers(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool ok = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return ok;
}

// Whether a Wayland compositor answers on the socket `name` (as
// WAYLAND_DISPLAY gives it) within `bound`: one round trip of the protocol's
// sync request.
bool WaylandCompositorAnswers(const std::string& name, std::chrono::milliseconds bound) {
  // A compositor that started the program handed it a connected socket.
  if (!Env("WAYLAND_SOCKET").empty()) return true;
  std::string path = name;
  if (path.empty() || path[0] != '/') {
    const std::string runtimeDir = Env("XDG_RUNTIME_DIR");
    if (runtimeDir.empty()) return false;
    path = runtimeDir + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  bool answered = false;
  // wl_display (object 1), request 0 (sync), 12 bytes, new callback object 2.
  const uint32_t sync[3] = {1, 12u << 16, 2};
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, sync, sizeof sync, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof sync)) {
    const auto until = Clock::now() + bound;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      pollfd p{fd, POLLIN, 0};
      const int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char reply[64];
      answered = recv(fd, reply, sizeof reply, 0) > 0;
      break;
    }
  }
  close(fd);
  return answered;
}

// The platform's plugin folder as the platform finds it once it runs: a
// qt6.conf or qt.conf beside the executable may move it (its Prefix taken
// from the executable's folder, its Plugins from the Prefix). The platform
// reads that file only once its application object exists, after the
// choice, so it is read here.
std::string PluginsFolder(const std::string& exeFolder) {
  for (const char* name : {"/qt6.conf", "/qt.conf"}) {
    const QString path = QString::fromStdString(exeFolder + name);
    if (!QFileInfo::exists(path)) continue;
    QSettings conf(path, QSettings::IniFormat);
    const QStringList groups = conf.childGroups();
    if (groups.contains("Platforms") && !groups.contains("Paths")) break;
    const QString prefix = conf.value("Paths/Prefix", ".").toString();
    const QString plugins = conf.value("Paths/Plugins", "plugins").toString();
    if (!QDir::isRelativePath(plugins)) return QDir::cleanPath(plugins).toStdString();
    const QString base = QDir::isRelativePath(prefix) ? QString::fromStdString(exeFolder) + "/" + prefix : prefix;
    return QDir::cleanPath(base + "/" + plugins).toStdString();
  }
  return QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
}

// Whether a platform plugin of that name is installed where the platform
// looks for one. Only the plugins' descriptions are read; none is loaded.
bool PlatformPluginInstalled(const std::string& name) {
  std::string exeFolder;
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    const std::string self(exe, static_cast<size_t>(n));
    exeFolder = self.substr(0, self.rfind('/'));
  }
  std::vector<std::string> folders;
  if (!Env("QT_QPA_PLATFORM_PLUGIN_PATH").empty()) folders.push_back(Env("QT_QPA_PLATFORM_PLUGIN_PATH"));
  for (const std::string& folder : Split(Env("QT_PLUGIN_PATH"), ':'))
    if (!folder.empty()) folders.push_back(folder + "/platforms");
  folders.push_back(PluginsFolder(exeFolder) + "/platforms");
  if (!exeFolder.empty()) folders.push_back(exeFolder + "/platforms");
  const QString wanted = QString::fromStdString(name);
  for (const std::string& folder : folders) {
    const QDir dir(QString::fromStdString(folder));
    for (const QString& file : dir.entryList(QDir::Files)) {
      const QJsonObject meta = QPluginLoader(dir.filePath(file)).metaData().value("MetaData").toObject();
      for (const auto& key : meta.value("Keys").toArray())
        if (key.toString().compare(wanted, Qt::CaseInsensitive) == 0) return true;
    }
  }
  return false;
}

}  // namespace

Probes SystemProbes() {
  Probes probes;
  probes.pluginInstalled = PlatformPluginInstalled;
  probes.xServerAnswers = XServerAnswers;
  probes.waylandCompositorAnswers = [bound = probes.answerTime](const std::string& socket) {
    return WaylandCompositorAnswers(socket, bound);
  };
  return probes;
}

}  // namespace fw::platform
