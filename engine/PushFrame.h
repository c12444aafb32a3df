// How a push looks at each of its steps: where the board draws each tile
// and the push marker. One rule for the board's drawing and for the
// pictures drawn of the board (the contact sheet of tools/makeresources);
// plain C++ on the layout's constants.
#pragma once

#include <cstdint>

#include "engine/WindowLayout.h"

namespace pushframe {

// The phases of a push (GameField::GamePhase1): the row slides left, the
// right-hand column above it falls, the pushed-out tile drops into the
// top-right cell, the completion test is due. Each moving phase runs from
// step 0 to layout::kLastStep.
enum Phase : int32_t { kIdle = 0, kRowSlides = 1, kColumnFalls = 2, kTileDrops = 3, kCheckDue = 4 };

// The tile of a cell: drawn or not, and how far from its cell.
struct TileShift {
  bool drawn;
  int32_t dx, dy;
};

// The tile of cell (x, y) at that step of that phase of a push of `row`.
// While the column falls, the pushed-out tile is not drawn.
constexpr TileShift TileAt(int32_t phase, int32_t step, int32_t row, int32_t x, int32_t y) {
  constexpr int32_t right = layout::kBoardSize - 1;
  switch (phase) {
    case kRowSlides: return {true, y == row ? -layout::kStepPixels * step : 0, 0};
    case kColumnFalls:
      if (x == right && y == row) return {false, 0, 0};
      return {true, 0, x == right && y < row ? layout::kStepPixels * step : 0};
    case kTileDrops: return {true, 0, x == right && y == 0 ? layout::kStepPixels * step - layout::kCell : 0};
    default: return {true, 0, 0};
  }
}

// The push marker's left edge in the board's control at that step of the
// row's slide (the only phase that shows it): it follows the row's
// right-hand end.
constexpr int32_t PushMarkerX(int32_t step) { return layout::kPushMarkerX - layout::kStepPixels * step; }

}  // namespace pushframe
