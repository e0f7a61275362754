// The 4×4 board: cells hold 1 to 16, where 16 is the blank; rows and columns count from 1.
#pragma once

#include <array>
#include <cstdint>

namespace fifteen {

inline constexpr int kSide = 4;
inline constexpr int kCells = kSide * kSide;
inline constexpr std::int32_t kBlank = 16;

// Tile buttons are bound to cells, not to tiles: cell (row, column) is shown by this button.
constexpr int CellButtonNumber(int row, int column) {
  return (row - 1) * kSide + column;
}

// The value a cell holds on the solved board.
constexpr std::int32_t HomeValue(int row, int column) {
  return CellButtonNumber(row, column);
}

struct BoardGrid {
  // Row by row; every cell holds 0 until the first shuffle.
  std::array<std::int32_t, kCells> Cells{};

  std::int32_t& operator()(int row, int column) { return Cells[Index(row, column)]; }
  std::int32_t operator()(int row, int column) const { return Cells[Index(row, column)]; }

  friend bool operator==(const BoardGrid&, const BoardGrid&) = default;

 private:
  static std::size_t Index(int row, int column) {
    return static_cast<std::size_t>(CellButtonNumber(row, column) - 1);
  }
};

}  // namespace fifteen
