// Where the game window shows each piece, in pixels of its content: the
// board, the three row buttons at its right, and the strip below with the
// two command buttons and the completion marker. Plain constants, shared by
// the board, the window's controls, the drawn pictures and the end-to-end
// tests' clicks.
#pragma once

#include <cstdint>

namespace layout {
constexpr int32_t kWindowWidth = 236, kWindowHeight = 216;
constexpr int32_t kBoardWidth = 200, kBoardHeight = 198;
constexpr int32_t kBoardSize = 3;                // tiles across and down; one row button for each row
constexpr int32_t kCell = 64, kBoardOrigin = 4;  // a tile's side; the board's top-left corner in its control
constexpr int32_t kStepPixels = 16;              // how far a moving tile goes in one step of a push
constexpr int32_t kLastStep = 4;                 // a moving phase of a push runs from step 0 to this one
static_assert(kStepPixels * kLastStep == kCell, "the last step of a push leaves a tile one whole cell on");
constexpr int32_t kRowButtonX = 200, kRowButtonTop[kBoardSize] = {4, 68, 132};
constexpr int32_t kRowButtonWidth = 32, kRowButtonHeight = 64;
constexpr int32_t kStripY = 199;
constexpr int32_t kStartButtonX = 10, kResetButtonX = 60, kCommandWidth = 40, kCommandHeight = 15;
constexpr int32_t kMarkerX = 201, kMarkerWidth = 30, kMarkerHeight = 15;
// The push marker follows the sliding row's right-hand end: at step p it
// stands at kPushMarkerX - kStepPixels * p, in the board's control.
constexpr int32_t kPushMarkerX = kBoardOrigin + kBoardSize * kCell, kPushMarkerWidth = 16;
}  // namespace layout
