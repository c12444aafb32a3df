// The real binary's sounds, recorded from a private sound server's null
// sink while the game is played on a virtual display.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/audio/SoundServer.h"
#include "tests/e2e/Screen.h"

namespace fs = std::filesystem;

namespace {

// Seconds from the recording's start at which a sound begins: the level
// rises above the threshold after at least 50 ms below it.
std::vector<double> Onsets(const std::vector<int16_t>& stereo, int32_t threshold = 200) {
  std::vector<double> out;
  const size_t quiet = audiotest::SoundServer::kRate / 20;
  size_t below = quiet;
  for (size_t f = 0; f + 1 < stereo.size(); f += 2) {
    const int32_t level = std::max(std::abs(int32_t{stereo[f]}), std::abs(int32_t{stereo[f + 1]}));
    if (level > threshold) {
      if (below >= quiet) out.push_back(static_cast<double>(f / 2) / audiotest::SoundServer::kRate);
      below = 0;
    } else {
      ++below;
    }
  }
  return out;
}

std::string Gaps(const std::vector<double>& onsets) {
  std::string s;
  for (double t : onsets) s += std::to_string(t - onsets.front()).substr(0, 5) + " ";
  return s;
}

// The process's state letter as the kernel shows it ('R', 'S', 'T', 'Z'...).
char StateOf(pid_t pid) {
  const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

struct Recorded {
  testsupport::TempDir dir;
  audiotest::SoundServer server{dir.path()};
};

#define START_WITH_SOUND(rec, g, ...)                                                     \
  Recorded rec;                                                                           \
  if (!rec.server.Running()) GTEST_SKIP() << "no sound server: " << rec.server.Problem(); \
  e2e::GameScreen g({                                                                     \
    { "PULSE_SERVER", rec.server.Address() }                                              \
  } __VA_ARGS__);                                                                         \
  if (!g.display().Ok()) GTEST_SKIP() << "no virtual display (Xvfb)";                     \
  ASSERT_TRUE(g.Ok()) << g.process().Log()

// Records from the first sound on until the recording holds `seconds` after
// it; what it recorded, or nothing when no sound came within `ms`.
std::vector<int16_t> RecordFromTheFirstSound(audiotest::SoundServer& server, double seconds, int ms = 15000) {
  const bool recorded = e2e::WaitFor(
      [&] {
        const std::vector<double> onsets = Onsets(server.RecordedFrom(0));
        return !onsets.empty() && static_cast<double>(server.RecordedFrames()) >=
                                      (onsets[0] + seconds) * audiotest::SoundServer::kRate;
      },
      ms);
  std::vector<int16_t> recording = server.StopRecording();
  return recorded ? recording : std::vector<int16_t>{};
}

// Waits until the game's sound output is open: the first idle sound has
// opened its stream on the server.
bool WaitForTheOutput(audiotest::SoundServer& server) {
  return e2e::WaitFor([&] { return server.Streams() > 0; }, 15000);
}

}  // namespace

TEST(GameSound, APushSoundsAfterItsFirstTickThenTwoLandings) {
  START_WITH_SOUND(rec, g);
  ASSERT_TRUE(WaitForTheOutput(rec.server)) << rec.server.Log();
  ASSERT_TRUE(rec.server.StartRecording());
  g.ClickRow(2);
  // The push's sounds, and a while after them where nothing more may come.
  const std::vector<double> onsets = Onsets(RecordFromTheFirstSound(rec.server, 2.0));
  // Push at tick 1, landings at ticks 10 and 15: 9 and 14 ticks of 80 ms later.
  std::printf("figures: push and landings start at %s s\n", Gaps(onsets).c_str());
  ASSERT_EQ(onsets.size(), 3u) << Gaps(onsets);
  EXPECT_NEAR(onsets[1] - onsets[0], 0.72, 0.1) << Gaps(onsets);
  EXPECT_NEAR(onsets[2] - onsets[0], 1.12, 0.1) << Gaps(onsets);
}

TEST(GameSound, MutedThePushIsSilentAndTheChoiceIsKept) {
  START_WITH_SOUND(rec, g);
  ASSERT_TRUE(g.OpenMenu(2));
  // To the sound submenu; it opens on its second item, and Up passes the
  // current (disabled) first item round to the last: mute.
  ASSERT_TRUE(g.MenuKeys("Down Down Down Down Down Right Up Return"));
  ASSERT_TRUE(rec.server.StartRecording());
  g.ClickRow(1);
  ASSERT_TRUE(g.WaitForBoard("0 1 3 / 4 5 2 / 6 7 8", 0));
  ASSERT_TRUE(e2e::WaitFor([&] { return g.RowButtonsShow(g.Shot(), "ButtonPictN.png"); }, 5000));
  // The push has ended, its last sound played as it ended: half a second of
  // recording more, past the output's latency, would hold it.
  const size_t end = rec.server.RecordedFrames() + audiotest::SoundServer::kRate / 2;
  ASSERT_TRUE(e2e::WaitFor([&] { return rec.server.RecordedFrames() >= end; }, 5000));
  EXPECT_TRUE(Onsets(rec.server.StopRecording()).empty());
  g.Key("ctrl+q");
  EXPECT_EQ(g.process().Wait(10000), 0);
  EXPECT_EQ(testsupport::ReadFile(g.PrefsFile()), "0000");
}

TEST(GameSound, TheIdleSoundComesAboutOnceASecond) {
  // The shipped idle sound is silence; an audible one in its place shows
  // when it plays.
  testsupport::TempDir app;
  const std::string binary = e2e::InstallGame(app.path());
  fs::copy_file(app.File("resources/BlockSnd.wav"), app.File("resources/SilenceSnd.wav"),
                fs::copy_options::overwrite_existing);
  START_WITH_SOUND(rec, g, , binary);
  ASSERT_TRUE(rec.server.StartRecording());
  ASSERT_TRUE(e2e::WaitFor([&] { return Onsets(rec.server.RecordedFrom(0)).size() >= 6; }, 20000));
  std::vector<double> onsets = Onsets(rec.server.StopRecording());
  std::printf("figures: idle sounds start at %s s\n", Gaps(onsets).c_str());
  // The first idle sound connects the game to the sound server, which a
  // busy machine makes slow: the game's clock is measured from the second.
  ASSERT_FALSE(onsets.empty());
  onsets.erase(onsets.begin());
  ASSERT_GE(onsets.size(), 4u) << Gaps(onsets);
  for (size_t i = 1; i < onsets.size(); ++i) EXPECT_NEAR(onsets[i] - onsets[i - 1], 1.04, 0.1) << Gaps(onsets);
}

TEST(GameSound, QuitsPromptlyWhateverItsSoundServerDoes) {
  // The game's sound server is gone (killed) or stopped (it takes what it is
  // sent and answers nothing) when the game is told to quit: the game ends
  // at once, with its settings saved and nothing left running.
  struct Case {
    const char* server;
    int signal;
  };
  for (const Case& c : {Case{"gone", SIGKILL}, Case{"stopped", SIGSTOP}}) {
    SCOPED_TRACE(c.server);
    testsupport::TempDir home;
    audiotest::SoundServer server(home.File("pulse"));
    if (!server.Running()) GTEST_SKIP() << "no sound server: " << server.Problem();
    testsupport::GameRun run(home.File("config"), {{"PULSE_SERVER", server.Address()}, {"TMPDIR", home.path()}});
    // The idle sound, about a second after the start, opens the output.
    ASSERT_TRUE(WaitForTheOutput(server)) << run.process->Log();
    ASSERT_TRUE(run.process->Running()) << run.process->Log();
    ASSERT_EQ(kill(server.Pid(), c.signal), 0);
    // Killed (not yet reaped, its sockets closed) or stopped.
    ASSERT_TRUE(e2e::WaitFor([&] { return StateOf(server.Pid()) == (c.signal == SIGKILL ? 'Z' : 'T'); }, 5000));
    const auto start = std::chrono::steady_clock::now();
    run.process->Signal(SIGTERM);
    const int status = run.process->Wait(10000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (c.signal == SIGSTOP) kill(server.Pid(), SIGCONT);
    std::printf("figures: quit with the sound server %s took %.2f s\n", c.server, seconds);
    EXPECT_EQ(status, 0) << run.process->Log();
    EXPECT_LT(seconds, 2.0);
    EXPECT_EQ(testsupport::ReadFile(home.File("config/Pandriskの設定")), "0010");
  }
}
