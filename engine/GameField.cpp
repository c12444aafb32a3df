/*
 * Runs the board's push animation and draws it. Kick starts a push, and then each GameStep call
 * advances GamePhase2 through one phase's steps. At the end of a phase it rotates ItsBlocks,
 * queues a sound and moves to the next phase. The check phase runs BlockCheck and lowers
 * OperationLock. Every tick ends by repainting the offscreen picture from TileAt's shifts and
 * refreshing the control.
 */
#include "engine/GameField.h"

#include <iterator>

#include "app/App.h"
#include "engine/Media.h"
#include "engine/PushFrame.h"
#include "engine/SoundPlayer.h"
#include "framework/Time.h"

namespace {

constexpr int32_t kMoveSoundPriority = 5;
constexpr int32_t kCompleteSoundPriority = 4;
constexpr int32_t kShufflePushes = 101;

using namespace pushframe;

// The tile sheet of each pattern.
fw::Ref<fw::Picture> (*const kPatternPictures[])() = {Tile0Pict, Tile1Pict, Tile2Pict, Tile3Pict};
static_assert(std::size(kPatternPictures) == GameField::kPatterns);

}  // namespace

GameField::GameField() = default;
GameField::~GameField() = default;

// Goes through the sound player of the object App() returns, so that object and its ItsSoundPlayer
// must be set before any push or completion.
void GameField::QueueSound(const fw::Ref<fw::Sound>& s, int32_t priority) {
  App()->ItsSoundPlayer->PushQueue(s, priority);
}

void GameField::SetSolved() {
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) ItsBlocks[x][y] = kSize * y + x;
}

// The row's left tile goes to its right-hand end.
void GameField::RotateRow(int32_t line) {
  auto& b = ItsBlocks;
  const int32_t t = b[0][line];
  b[0][line] = b[1][line];
  b[1][line] = b[2][line];
  b[2][line] = t;
}

// The right-hand column above the row moves one down; the tile at the row's
// right-hand end goes to the top.
void GameField::RotateColumn(int32_t line) {
  auto& b = ItsBlocks;
  const int32_t t = b[2][line];
  for (int32_t y = line; y > 0; --y) b[2][y] = b[2][y - 1];
  b[2][0] = t;
}

void GameField::Kick(int32_t line) {
  if (GamePhase1 != kIdle) return;
  // The array is indexed by the row: a row outside the board would be read
  // and written out of bounds.
  if (line < 0 || line >= kSize) return;
  OperationLock.Raise(true);
  GamePhase1 = kRowSlides;
  GamePhase2 = 0;
  KickLine = line;
  QueueSound(ItsPushSnd, kMoveSoundPriority);
}

void GameField::GameStep() {
  // Each moving phase counts p from 0 up to kLastStep, one step per tick, and acts on the
  // following tick. So a phase lasts five ticks, and the check phase lasts one.
  int32_t& p = GamePhase2;
  switch (GamePhase1) {
    case kRowSlides:
      if (p < kLastStep) {
        ++p;
      } else {
        RotateRow(KickLine);
        GamePhase1 = kColumnFalls;
        p = 0;
      }
      break;
    case kColumnFalls:
      if (p < kLastStep) {
        p = KickLine == 0 ? kLastStep : p + 1;  // nothing falls above the top row
      } else {
        RotateColumn(KickLine);
        // Row 0's column rotation moves nothing, so only the drop sound follows.
        if (KickLine > 0) QueueSound(ItsBlockSnd, kMoveSoundPriority);
        GamePhase1 = kTileDrops;
        p = 0;
      }
      break;
    case kTileDrops:
      if (p < kLastStep) {
        ++p;
      } else {
        QueueSound(ItsBlockSnd, kMoveSoundPriority);
        GamePhase1 = kCheckDue;
      }
      break;
    case kCheckDue:
      BlockCheck();
      OperationLock.Raise(false);
      GamePhase1 = kIdle;
      break;
    // Idle, or any unknown phase value, settles to idle and still repaints.
    default: GamePhase1 = kIdle; break;
  }
  PaintOffscreen();
  RefreshPicture(false);
}

void GameField::GameStart() {
  if (GamePhase1 != kIdle) return;
  SetSolved();
  GamePhase1 = kIdle;
  GamePhase2 = 0;
  KickLine = 0;
  // These pushes rotate the array at once, with no animation, sounds or OperationLock.
  for (int32_t i = 0; i < kShufflePushes; ++i) {
    const int32_t r = static_cast<int32_t>(fw::Rnd() * 10000.0);
    const int32_t m = r % kSize;
    // m is r mod 3, so it is 0, 1 or 2 when r is not negative; the chain maps each value to the
    // same line.
    const int32_t line = m == 0 ? 0 : m == 1 ? 1 : 2;
    RotateRow(line);
    RotateColumn(line);
  }
  // GamePhase1 is idle here, so BlockCheck only raises BlockMoved and never plays the completion
  // sound.
  BlockCheck();
}

void GameField::GameReset() {
  if (GamePhase1 != kIdle) return;
  SetSolved();
  GamePhase1 = kIdle;
  GamePhase2 = 0;
  KickLine = 0;
  BlockCheck();
}

void GameField::BlockCheck() {
  bool solved = true;
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x)
      if (ItsBlocks[x][y] != kSize * y + x) solved = false;
  // Only a push's check phase plays the sound; GameStart and GameReset never do.
  if (solved && GamePhase1 == kCheckDue) QueueSound(CompleteSnd(), kCompleteSoundPriority);
  BlockMoved.Raise(solved);
}

void GameField::SetBlockPicture(int32_t index) {
  if (index < 0 || index >= kPatterns) index = 0;
  ItsBlockPicture = kPatternPictures[index]();
  ItsBlockPictIndex = index;
}

int32_t GameField::RefBlockPictIndex() { return ItsBlockPictIndex; }

void GameField::Initialize() {
  ItsPushSnd = PushSnd();
  ItsBlockSnd = BlockSnd();
  // With -1, PaintOffscreen draws only the backdrop until a pattern is chosen.
  ItsBlockPictIndex = -1;
  GameReset();
}

void GameField::PaintBlock(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  if (!ItsBlockPicture) return;  // the tile sheet failed to load
  const int32_t n = ItsBlocks[x][y];
  // Tile n is cut from sheet column n mod 3, row n div 3. For example, n = 5 at cell (1, 0) with
  // no shift draws sheet pixels (128, 64) at (68, 4).
  OffscreenGraphics->DrawPicture(ItsBlockPicture, kCell * x + kOrigin + dx, kCell * y + kOrigin + dy, kCell, kCell,
                                 kCell * (n % kSize), kCell * (n / kSize));
}

void GameField::PaintOffscreen() {
  if (!IsOffscreenAveil) return;
  const fw::Ref<fw::Graphics>& g = OffscreenGraphics;

  // The part of the window's backdrop under the control erases the last
  // frame; white stands in where the backdrop is missing or too small.
  const fw::Ref<fw::Picture> back = BackPict();
  // The backdrop is read at the control's own Left and Top. White first covers whatever part the
  // backdrop picture does not reach.
  if (!back || back->Width() < Left() + ItsWidth || back->Height() < Top() + ItsHeight) {
    g->ForeColor(fw::Color{0xFFFFFF});
    g->FillRect(0, 0, ItsWidth, ItsHeight);
  }
  if (back) g->DrawPicture(back, 0, 0, ItsWidth, ItsHeight, Left(), Top(), ItsWidth, ItsHeight);

  if (ItsBlockPictIndex < 0) return;

  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      const TileShift tile = TileAt(GamePhase1, GamePhase2, KickLine, x, y);
      if (tile.drawn) PaintBlock(x, y, tile.dx, tile.dy);
    }
  }

  // At step 2 of a push of row 1, the marker stands at x = 196 − 32 = 164, y = 68.
  if (GamePhase1 == kRowSlides) g->DrawPicture(PushPict(), PushMarkerX(GamePhase2), kCell * KickLine + kOrigin);
}
