/*
 * Drives the puzzle board through a BoardHarness and checks the game rules rather than the pixels:
 * how Kick, Tick, GameStart, GameReset and SetBlockPicture change the rows, Phase, Step and Line,
 * which events are logged and in what order, and which sounds reach the recorder. A push is
 * started by Kick and advanced one Tick at a time, and RunMove ticks until Phase is back at 0.
 * RandomSequence replaces the framework's random source so that shuffles can be replayed. Each
 * test opens its own harness, so no board state carries from one test to the next.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/engine/BoardFixture.h"

using fixtures::BoardHarness;

namespace {

// Rows as Rows() prints them, top to bottom, with slashes between the rows.
const std::string kSolved = "0 1 2 / 3 4 5 / 6 7 8";

// Runs ticks until the move ends; returns how many it took.
int RunMove(BoardHarness& h) {
  int ticks = 0;
  // A do-while, so at least one tick runs even when the board is already idle: after a Kick that
  // was ignored, RunMove still ticks once and returns 1.
  do {
    h.Tick();
    ++ticks;
  } while (h.board->Phase() != 0 && ticks < 100);
  return ticks;
}

// Rnd values that push rows 0, 1 and 2 (r = 0, 1, 2 after x 10000).
constexpr double kRow[3] = {0.00005, 0.00015, 0.00025};

// Installs a random source that hands out the values in order, wrapping round through the modulo,
// and counts each call. The destructor puts back an empty source. The values must not be empty,
// because calls is taken modulo their size. The object must also outlive every draw, since the
// lambda holds this.
struct RandomSequence {
  explicit RandomSequence(std::vector<double> v) : values(std::move(v)) {
    fw::SetRandomSource([this] { return values[calls++ % values.size()]; });
  }
  ~RandomSequence() { fw::SetRandomSource({}); }
  std::vector<double> values;
  size_t calls = 0;
};

}  // namespace

// Set scrambles the board before Open, so a solved board afterwards shows that opening solves it.
// The log then shows BlockMoved true raised before Created, with no pattern chosen (index -1). The
// sound accessors' objects are taken, but nothing is played.
TEST(Board, OpeningSolvesTheBoardTakesTheSoundsAndRaisesBlockMovedBeforeCreated) {
  BoardHarness h;
  h.board->Set({8, 7, 6, 5, 4, 3, 2, 1, 0});
  h.Open();
  EXPECT_EQ(h.board->Rows(), kSolved);
  EXPECT_EQ(h.TakeLog(), (std::vector<std::string>{"BlockMoved true", "Created"}));
  EXPECT_EQ(h.board->RefBlockPictIndex(), -1);
  ASSERT_TRUE(h.board->ItsPushSnd);
  EXPECT_EQ(h.board->ItsPushSnd, PushSnd());
  EXPECT_EQ(h.board->ItsBlockSnd, BlockSnd());
  EXPECT_TRUE(h.rec.entries().empty());
}

TEST(Board, EachRowsPushFollowsItsTickTable) {
  struct TickRow {
    int32_t phase, step;
    std::vector<std::string> log;
  };
  // Phase and Step after each tick of a push of row 1 or 2. There are four slide steps, and the
  // row is committed at phase 2 step 0. Four falling steps follow, and the column is committed
  // with a block sound at phase 3 step 0. Then come four drop-in steps and a closing tick with a
  // second block sound and the final events, 16 ticks in all.
  const std::vector<TickRow> lower = {
      {1, 1, {}},
      {1, 2, {}},
      {1, 3, {}},
      {1, 4, {}},
      {2, 0, {}},  // row committed
      {2, 1, {}},
      {2, 2, {}},
      {2, 3, {}},
      {2, 4, {}},
      {3, 0, {"queue BlockSnd 5"}},  // column committed
      {3, 1, {}},
      {3, 2, {}},
      {3, 3, {}},
      {3, 4, {}},
      {4, 4, {"queue BlockSnd 5"}},
      {0, 4, {"BlockMoved false", "OperationLock false"}},
  };
  // Row 0 has nothing above it, so phase 2 goes from step 0 to step 4 in one tick and no block
  // sound comes at the column commit. The push takes 13 ticks and gives one block sound.
  const std::vector<TickRow> top = {
      {1, 1, {}},
      {1, 2, {}},
      {1, 3, {}},
      {1, 4, {}},
      {2, 0, {}},
      {2, 4, {}},  // nothing falls above the top row
      {3, 0, {}},
      {3, 1, {}},
      {3, 2, {}},
      {3, 3, {}},
      {3, 4, {}},
      {4, 4, {"queue BlockSnd 5"}},
      {0, 4, {"BlockMoved false", "OperationLock false"}},
  };
  struct Case {
    int32_t line;
    const std::vector<TickRow>* ticks;
    std::string afterRow, final;
    std::vector<std::string> sounds;
  };
  // A push of row 1 cycles four tiles: row 1 and the tile above its right end. Row 2 cycles five
  // tiles, and row 0 only its own three.
  const std::vector<Case> cases = {
      {2, &lower, "0 1 2 / 3 4 5 / 7 8 6", "0 1 6 / 3 4 2 / 7 8 5", {"PushSnd", "BlockSnd", "BlockSnd"}},
      {1, &lower, "0 1 2 / 4 5 3 / 6 7 8", "0 1 3 / 4 5 2 / 6 7 8", {"PushSnd", "BlockSnd", "BlockSnd"}},
      {0, &top, "1 2 0 / 3 4 5 / 6 7 8", "1 2 0 / 3 4 5 / 6 7 8", {"PushSnd", "BlockSnd"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.line));
    BoardHarness h;
    h.Open();
    // TakeLog clears the opening events, so the log below holds only the move's.
    h.TakeLog();

    h.board->Kick(c.line);
    // Kick locks operation and queues the push sound, but it leaves the cells alone; they change
    // only on the ticks.
    EXPECT_EQ(h.TakeLog(), (std::vector<std::string>{"OperationLock true", "queue PushSnd 5"}));
    EXPECT_EQ(h.board->Phase(), 1);
    EXPECT_EQ(h.board->Step(), 0);
    EXPECT_EQ(h.board->Line(), c.line);
    EXPECT_EQ(h.board->Rows(), kSolved);  // Kick moves nothing

    for (size_t i = 0; i < c.ticks->size(); ++i) {
      SCOPED_TRACE("tick " + std::to_string(i + 1));
      const TickRow& t = (*c.ticks)[i];
      h.Tick();
      EXPECT_EQ(h.board->Phase(), t.phase);
      EXPECT_EQ(h.board->Step(), t.step);
      EXPECT_EQ(h.TakeLog(), t.log);
      // At phase 2 step 0 the row shift is already written into the cells and the column fall is
      // not.
      if (t.phase == 2 && t.step == 0) {
        EXPECT_EQ(h.board->Rows(), c.afterRow);
      }
      if (i == 0) {
        // The push sound, queued between ticks, sounds right after tick 1.
        ASSERT_EQ(h.rec.entries().size(), 1u);
      }
    }
    EXPECT_EQ(h.board->Rows(), c.final);
    // What sounded, in order, identified by the sound data.
    std::vector<std::string> names;
    for (const auto& e : h.rec.entries()) {
      // Each entry is matched to a sound by comparing its recorded data with each accessor's data.
      if (e.sound == PushSnd()->Data())
        names.push_back("PushSnd");
      else if (e.sound == BlockSnd()->Data())
        names.push_back("BlockSnd");
      else
        names.push_back("other");
    }
    EXPECT_EQ(names, c.sounds);
  }
}

// Set puts row 0 one push past the solved board. Three pushes of row 0 give the board back, so two
// more restore it. The first ends with RunMove; the second runs 12 of its 13 ticks, so the next
// tick is the one that ends it.
TEST(Board, APushThatCompletesThePictureQueuesTheCompletionSoundBeforeItsEvents) {
  BoardHarness h;
  h.Open();
  h.board->Set({1, 2, 0, 3, 4, 5, 6, 7, 8});  // two more pushes of row 0 restore it
  h.board->Kick(0);
  RunMove(h);
  h.TakeLog();
  h.board->Kick(0);
  for (int i = 0; i < 12; ++i) h.Tick();
  h.TakeLog();

  // The last tick: sound first, then BlockMoved, then the unlock; the fields
  // still show phase 4 in both handlers.
  std::vector<int32_t> phases;
  // The phases recorded are the ones seen while the events are handled.
  h.onEvent = [&] { phases.push_back(h.board->Phase()); };
  h.Tick();
  EXPECT_EQ(h.TakeLog(),
            (std::vector<std::string>{"queue CompleteSnd 4", "BlockMoved true", "OperationLock false"}));
  EXPECT_EQ(phases, (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(h.board->Phase(), 0);
  EXPECT_EQ(h.board->Rows(), kSolved);
  ASSERT_FALSE(h.rec.entries().empty());
  EXPECT_EQ(h.rec.entries().back().sound, CompleteSnd()->Data());
}

TEST(Board, OperationLockTrueIsRaisedBeforeKickChangesAnything) {
  BoardHarness h;
  h.Open();
  std::vector<std::string> seen;
  // Only one entry is expected, so Kick raises a single event, and Phase, Step and Line are all
  // still 0 when it does.
  h.onEvent = [&] {
    seen.push_back(std::to_string(h.board->Phase()) + "," + std::to_string(h.board->Step()) + "," +
                   std::to_string(h.board->Line()));
  };
  h.board->Kick(2);
  EXPECT_EQ(seen, std::vector<std::string>{"0,0,0"});
}

TEST(Board, CallsDuringAMoveAreIgnoredWithoutEventOrSound) {
  for (int32_t line : {0, 1, 2}) {
    SCOPED_TRACE(line);
    BoardHarness h;
    h.Open();
    h.board->Kick(line);
    h.TakeLog();
    // Each pass tries every other call at the current Phase and Step, from just after the Kick to
    // the last tick. It then checks that none of them logged anything or changed the board.
    while (true) {
      const std::string rows = h.board->Rows();
      const int32_t phase = h.board->Phase(), step = h.board->Step();
      for (int32_t other : {0, 1, 2}) h.board->Kick(other);
      h.board->GameStart();
      h.board->GameReset();
      EXPECT_TRUE(h.log.empty()) << "phase " << phase << " step " << step;
      EXPECT_EQ(h.board->Rows(), rows);
      EXPECT_EQ(h.board->Phase(), phase);
      EXPECT_EQ(h.board->Step(), step);
      EXPECT_EQ(h.board->Line(), line);
      h.Tick();
      h.TakeLog();
      if (h.board->Phase() == 0) break;
    }
  }
}

TEST(Board, RowsOutsideTheBoardAreIgnored) {
  BoardHarness h;
  h.Open();
  h.TakeLog();
  // Lines below 0 or above 2, including INT32_MIN, are each kicked and then ticked, and none may
  // start a move.
  for (int32_t line : {-1, 3, 100, INT32_MIN}) {
    h.board->Kick(line);
    h.Tick();
  }
  EXPECT_TRUE(h.log.empty());
  EXPECT_EQ(h.board->Phase(), 0);
  EXPECT_EQ(h.board->Rows(), kSolved);
}

TEST(Board, ThreeFourAndFivePushesOfRowsZeroOneTwoGiveTheBoardBack) {
  // Pushing row k moves k+3 tiles round a cycle, so k+3 pushes give the board back and every
  // smaller count leaves it changed. The fixed seed keeps the shuffled starts the same on every
  // run.
  std::mt19937 gen(7);
  for (int trial = 0; trial < 5; ++trial) {
    BoardHarness h;
    h.Open();
    std::array<int32_t, 9> cells{0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::shuffle(cells.begin(), cells.end(), gen);
    h.board->Set(cells);
    const std::string start = h.board->Rows();
    for (int32_t line : {0, 1, 2}) {
      SCOPED_TRACE("row " + std::to_string(line));
      for (int32_t i = 0; i < line + 3; ++i) {
        h.board->Kick(line);
        RunMove(h);
        if (i + 1 < line + 3) {
          EXPECT_NE(h.board->Rows(), start);
        }
      }
      EXPECT_EQ(h.board->Rows(), start);
    }
  }
}

TEST(Board, ShuffleMakes101RandomPushesFromTheSolvedBoardWithoutAnimationOrSound) {
  // Rows chosen by r mod 3: 0 -> row 0, 1 -> row 1, 2 -> row 2; r = 9999 gives 0.
  std::vector<double> rnd;
  std::mt19937 gen(11);
  // 101 values in [0,1). Each picks row int(v * 10000) mod 3, the same formula the animated replay
  // below uses.
  for (int i = 0; i < 101; ++i) rnd.push_back(std::uniform_real_distribution<double>(0.0, 1.0)(gen));
  RandomSequence random(rnd);

  // The same pushes, animated one after the other from the solved board.
  BoardHarness animated;
  animated.Open();
  for (double v : rnd) {
    animated.board->Kick(static_cast<int32_t>(v * 10000.0) % 3);
    RunMove(animated);
  }

  BoardHarness h;
  h.Open();
  // The reversed board differs from the solved one. The animated harness started solved, so equal
  // results show that the shuffle also starts from the solved board.
  h.board->Set({8, 7, 6, 5, 4, 3, 2, 1, 0});  // not where the shuffle starts
  h.TakeLog();
  // The counter is reset so that only GameStart's draws are counted, one per push.
  random.calls = 0;
  h.board->GameStart();
  EXPECT_EQ(random.calls, 101u);
  EXPECT_EQ(h.board->Rows(), animated.board->Rows());
  EXPECT_EQ(h.TakeLog(), std::vector<std::string>{"BlockMoved false"});
  EXPECT_EQ(h.board->Phase(), 0);
  // Playing the queue and finding the recorder empty shows that the shuffle queued no sound.
  h.appl->ItsSoundPlayer->PlayQueue();
  EXPECT_TRUE(h.rec.entries().empty());
}

TEST(Board, ShuffleThatHappensToSolveRaisesBlockMovedTrueWithoutCompletionSound) {
  // 96 pushes of row 0 and 5 of row 2: each group gives the board back.
  std::vector<double> rnd(96, kRow[0]);
  rnd.insert(rnd.end(), 5, kRow[2]);
  rnd[10] = 0.9999;  // r = 9999: also row 0
  RandomSequence random(rnd);
  BoardHarness h;
  h.Open();
  h.TakeLog();
  h.board->GameStart();
  EXPECT_EQ(h.board->Rows(), kSolved);
  EXPECT_EQ(h.TakeLog(), std::vector<std::string>{"BlockMoved true"});
}

TEST(Board, ResetSolvesAtOnceAndAlwaysRaisesBlockMovedTrueWithoutSound) {
  BoardHarness h;
  h.Open();
  h.TakeLog();
  // This first reset comes on an already solved board and still raises BlockMoved true.
  h.board->GameReset();
  EXPECT_EQ(h.TakeLog(), std::vector<std::string>{"BlockMoved true"});
  h.board->Set({3, 1, 2, 0, 4, 5, 6, 8, 7});
  h.board->GameReset();
  EXPECT_EQ(h.board->Rows(), kSolved);
  EXPECT_EQ(h.TakeLog(), std::vector<std::string>{"BlockMoved true"});
  EXPECT_EQ(h.board->Phase(), 0);
  EXPECT_EQ(h.board->Line(), 0);
}

TEST(Board, IdleStepChangesNothingButRedraws) {
  BoardHarness h;
  h.Open();
  h.board->Set({2, 0, 1, 3, 4, 5, 6, 7, 8});
  h.TakeLog();
  // refreshes counts redraws, and each idle tick adds exactly one.
  const int before = h.board->refreshes;
  for (int i = 0; i < 3; ++i) h.Tick();
  EXPECT_EQ(h.board->refreshes, before + 3);
  EXPECT_EQ(h.board->Rows(), "2 0 1 / 3 4 5 / 6 7 8");
  EXPECT_EQ(h.board->Phase(), 0);
  EXPECT_EQ(h.board->Step(), 0);
  EXPECT_TRUE(h.log.empty());
}

TEST(Board, MissingSoundsLeaveTheMoveSilent) {
  BoardHarness h(/*withSounds=*/false);
  h.Open();
  EXPECT_FALSE(h.board->ItsPushSnd);
  h.board->Set({1, 2, 0, 3, 4, 5, 6, 7, 8});
  h.board->Kick(0);
  RunMove(h);
  h.board->Kick(0);
  // A full push of row 0 takes 13 ticks, with or without sounds.
  EXPECT_EQ(RunMove(h), 13);
  EXPECT_EQ(h.board->Rows(), kSolved);
  EXPECT_TRUE(h.rec.entries().empty());
}

// Whatever the calls and their order, the board holds each tile once.
TEST(Board, StaysAPermutationUnderRandomCallSequences) {
  BoardHarness h;
  h.Open();
  std::mt19937 gen(2024);
  for (int sequence = 0; sequence < 300; ++sequence) {
    for (int call = 0; call < 120; ++call) {
      // Of the eight outcomes, two kick, one shuffles, one resets, one picks a pattern from -1 to
      // 4, and three tick, so moves are often interrupted by other calls.
      switch (gen() % 8) {
        case 0:
        case 1:
          h.board->Kick(static_cast<int32_t>(gen() % 5) - 1);  // -1..3, some outside the board
          break;
        case 2: h.board->GameStart(); break;
        case 3: h.board->GameReset(); break;
        case 4: h.board->SetBlockPicture(static_cast<int32_t>(gen() % 6) - 1); break;
        default: h.Tick(); break;
      }
      ASSERT_TRUE(h.board->IsPermutation()) << h.board->Rows() << " (sequence " << sequence << ")";
      ASSERT_GE(h.board->Phase(), 0);
      ASSERT_LE(h.board->Phase(), 4);
      ASSERT_GE(h.board->Step(), 0);
      ASSERT_LE(h.board->Step(), 4);
    }
    // The log is cleared after each sequence so it does not grow over all 36,000 calls.
    h.log.clear();
  }
}

TEST(Board, PatternChoice) {
  BoardHarness h;
  // Sheet n is 192+n pixels wide, so the width of the sheet tells which file was loaded.
  for (int n = 0; n < 4; ++n)
    h.res.Write("Tile" + std::to_string(n) + "Pict.png", testsupport::SolidPng(192 + n, 192, fw::RGB(n, n, n)));
  h.Open();
  EXPECT_EQ(h.board->RefBlockPictIndex(), -1);
  struct Case {
    int32_t asked, index, sheetWidth;
  };
  // Asking for 7, -1 or 4, which lie outside 0 to 3, gives sheet 0.
  for (const Case c : {Case{1, 1, 193}, Case{2, 2, 194}, Case{3, 3, 195}, Case{0, 0, 192}, Case{7, 0, 192},
                       Case{2, 2, 194}, Case{-1, 0, 192}, Case{4, 0, 192}}) {
    h.board->SetBlockPicture(c.asked);
    EXPECT_EQ(h.board->RefBlockPictIndex(), c.index) << c.asked;
    ASSERT_TRUE(h.board->Sheet());
    EXPECT_EQ(h.board->Sheet()->Width(), c.sheetWidth) << c.asked;
  }
  // It works during a move, and the move goes on.
  h.board->Kick(1);
  h.Tick();
  h.board->SetBlockPicture(3);
  EXPECT_EQ(h.board->RefBlockPictIndex(), 3);
  EXPECT_EQ(h.board->Phase(), 1);
  EXPECT_EQ(h.board->Step(), 1);
}
