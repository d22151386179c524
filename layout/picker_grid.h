#pragma once

// The size picker's grid: its dimensions and their text forms, cells, and
// selections with their keyboard moves. Row 0 lies along the top of the area
// and rows count downward; column 0 lies along the left edge.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/geometry/geometry.h"

#include "layout/raw_value_enum.h"

namespace pellucor {

struct PickerGrid {
    struct Range {
        int lowerBound;
        int upperBound;
    };
    // Allowed sizes per side.
    static constexpr Range range{1, 24};

    int columns = 6;
    int rows = 4;

    // The standard grid, 6 × 4.
    PickerGrid() = default;
    // Each side clamped into `range`.
    PickerGrid(int columns, int rows);

    static PickerGrid standard() { return {}; }
    // What the settings offer, in order.
    static const std::vector<PickerGrid>& choices();
    // "6x4", "6 × 4", "6X4" and the like; none unless exactly two numbers in
    // range remain.
    static std::optional<PickerGrid> fromStorageValue(std::string_view text);

    // "6x4".
    std::string storageValue() const;
    std::string id() const { return storageValue(); }
    // "6 × 4".
    std::string title() const;
    std::int64_t cellCount() const { return std::int64_t{columns} * rows; }
    // Columns and rows swap for an area taller than wide.
    PickerGrid oriented(const Rect& area) const;

    friend bool operator==(const PickerGrid&, const PickerGrid&) = default;
};

// {"columns", "rows"}, read as they are, without clamping.
void to_json(nlohmann::json& j, const PickerGrid& grid);
void from_json(const nlohmann::json& j, PickerGrid& grid);

struct GridCell {
    int column = 0;
    int row = 0;

    friend bool operator==(const GridCell&, const GridCell&) = default;
};

enum class GridKeyCase : std::uint8_t { left, right, up, down };

class GridKey : public RawValueEnum<GridKey, GridKeyCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum GridKeyCase;
    static constexpr auto rawValues =
        rawValueTable<GridKeyCase>({{left, "left"}, {right, "right"}, {up, "up"}, {down, "down"}});

    // Columns and rows to move by; up goes toward row 0.
    int columnStep() const;
    int rowStep() const;
};

// Every cell between the two ends, both included, in whichever order they lie.
struct GridSelection {
    // Where the selection began.
    GridCell anchor;
    // Its moving end.
    GridCell active;

    GridSelection() = default;
    GridSelection(GridCell anchor, GridCell active) : anchor(anchor), active(active) {}
    explicit GridSelection(GridCell cell) : anchor(cell), active(cell) {}

    static GridSelection whole(int columns, int rows) { return {{0, 0}, {columns - 1, rows - 1}}; }

    int minColumn() const;
    int maxColumn() const;
    int minRow() const;
    int maxRow() const;
    int columns() const { return maxColumn() - minColumn() + 1; }
    int rows() const { return maxRow() - minRow() + 1; }
    // "3 × 2" for three columns and two rows.
    std::string sizeTitle() const;
    bool contains(GridCell cell) const;

    GridSelection clamped(int columns, int rows) const;
    // Keeps size and shape; an axis on which it would leave the grid stays.
    GridSelection moved(GridKey key, int columns, int rows) const;
    // The anchor stays and the active cell moves, kept inside the grid.
    GridSelection extended(GridKey key, int columns, int rows) const;

    friend bool operator==(const GridSelection&, const GridSelection&) = default;
};

}  // namespace pellucor

template <>
struct std::hash<pellucor::PickerGrid> {
    std::size_t operator()(const pellucor::PickerGrid& grid) const noexcept;
};
template <>
struct std::hash<pellucor::GridCell> {
    std::size_t operator()(const pellucor::GridCell& cell) const noexcept;
};
template <>
struct std::hash<pellucor::GridSelection> {
    std::size_t operator()(const pellucor::GridSelection& selection) const noexcept;
};
