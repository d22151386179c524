/*
 * Converts picker grids to and from text and JSON, and works out how a selection changes when a
 * key is pressed. A selection is two cells in either order, so its bounds are derived with min and
 * max on each call, and containment, titles and moves build on those bounds. Selections do not
 * know their grid: the caller passes its columns and rows with each change, and both must be at
 * least 1 for the resulting indices to be valid.
 */
#include "layout/picker_grid.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "layout/hash_mix.h"
#include "layout/json_integer.h"
#include "layout/unicode_text.h"

namespace pellucor {

namespace {

// Takes two bytes in UTF-8, so the parser has to step over it by its size and not by one.
constexpr std::string_view kTimes = "\u00d7";

int clampSide(int value) { return std::clamp(value, PickerGrid::range.lowerBound, PickerGrid::range.upperBound); }

// First raised to 0, then lowered to the last index.
int clampIndex(int value, int count) { return std::min(std::max(value, 0), count - 1); }

// An optional sign followed by digits, and nothing else. Every such piece is
// a number, however long: a large one saturates, so it still counts and then
// fails the range check instead of vanishing.
std::optional<int> decimal(std::string_view piece) {
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    // A sign on its own leaves an empty piece here and is no number.
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Far above the largest allowed side, yet small enough that multiplying by ten and adding a
    // digit cannot overflow a 32-bit int.
    constexpr int saturated = 1'000'000;
    int value = 0;
    for (char c : piece)
        value = std::min(value * 10 + (c - '0'), saturated);
    return negative ? -value : value;
}

}  // namespace

// Asking for 0 columns and 30 rows gives 1 × 24.
PickerGrid::PickerGrid(int columns, int rows) : columns(clampSide(columns)), rows(clampSide(rows)) {}

// Built on the first call and shared afterwards, so the reference stays valid between calls.
const std::vector<PickerGrid>& PickerGrid::choices() {
    static const std::vector<PickerGrid> list{{4, 3}, {6, 4}, {8, 6}, {12, 8}};
    return list;
}

// Splits the text at either separator and keeps the pieces that are numbers. Empty and non-numeric
// pieces are dropped without failing, so "6xx4" still reads as 6 × 4, while "6x4x2" yields three
// numbers and is refused.
std::optional<PickerGrid> PickerGrid::fromStorageValue(std::string_view text) {
    std::string lowered = unicodeLowercased(text);
    // Spaces go before the split, so "1 2x4" reads as 12 × 4. Only the plain space is removed; a
    // tab stays and makes its piece non-numeric.
    std::erase(lowered, ' ');
    std::vector<int> numbers;
    // Views into the lowered string, which must therefore stay unchanged while the loop runs.
    std::string_view rest = lowered;
    while (!rest.empty()) {
        const std::size_t x = rest.find('x');
        const std::size_t times = rest.find(kTimes);
        // npos is the largest size, so the minimum is the nearest separator present, and is npos
        // only when neither is left.
        const std::size_t cut = std::min(x, times);
        const std::string_view piece = rest.substr(0, cut);
        if (!piece.empty())
            if (auto n = decimal(piece)) numbers.push_back(*n);
        // The last piece has been read; going on would step past the end.
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + (cut == x ? 1 : kTimes.size()));
    }
    if (numbers.size() != 2) return std::nullopt;
    // Checked before constructing, because the constructor would clamp "0x30" to 1 × 24 where this
    // has to refuse it.
    for (int n : numbers)
        if (n < range.lowerBound || n > range.upperBound) return std::nullopt;
    return PickerGrid(numbers[0], numbers[1]);
}

std::string PickerGrid::storageValue() const { return std::to_string(columns) + "x" + std::to_string(rows); }

std::string PickerGrid::title() const {
    return std::to_string(columns) + " " + std::string(kTimes) + " " + std::to_string(rows);
}

// A 6 × 4 grid becomes 4 × 6 on an area 1080 wide and 1920 high; a square area keeps the grid as
// it is.
PickerGrid PickerGrid::oriented(const Rect& area) const {
    if (area.height() > area.width()) return PickerGrid(rows, columns);
    return *this;
}

void to_json(nlohmann::json& j, const PickerGrid& grid) { j = {{"columns", grid.columns}, {"rows", grid.rows}}; }

// A missing key throws. Columns are assigned before rows are read, so a failure on rows leaves the
// grid half updated.
void from_json(const nlohmann::json& j, PickerGrid& grid) {
    grid.columns = exactIntegerFromJson<int>(j.at("columns"), "columns");
    grid.rows = exactIntegerFromJson<int>(j.at("rows"), "rows");
}

// GridKey

int GridKey::columnStep() const { return value() == left ? -1 : value() == right ? 1 : 0; }
int GridKey::rowStep() const { return value() == up ? -1 : value() == down ? 1 : 0; }

// GridSelection

int GridSelection::minColumn() const { return std::min(anchor.column, active.column); }
int GridSelection::maxColumn() const { return std::max(anchor.column, active.column); }
int GridSelection::minRow() const { return std::min(anchor.row, active.row); }
int GridSelection::maxRow() const { return std::max(anchor.row, active.row); }

std::string GridSelection::sizeTitle() const {
    return std::to_string(columns()) + " " + std::string(kTimes) + " " + std::to_string(rows());
}

bool GridSelection::contains(GridCell cell) const {
    return minColumn() <= cell.column && cell.column <= maxColumn() && minRow() <= cell.row && cell.row <= maxRow();
}

// Clamps each end separately, so the selection can shrink: columns 4 to 7 on a grid six wide
// become 4 to 5.
GridSelection GridSelection::clamped(int columns, int rows) const {
    return {{clampIndex(anchor.column, columns), clampIndex(anchor.row, rows)},
            {clampIndex(active.column, columns), clampIndex(active.row, rows)}};
}

GridSelection GridSelection::moved(GridKey key, int columns, int rows) const {
    int dc = key.columnStep(), dr = key.rowStep();
    // Tests the whole span and not just the active cell. With columns 3 to 5 of six, a step right
    // would reach index 6, so the step is dropped and the selection keeps its width.
    if (minColumn() + dc < 0 || maxColumn() + dc > columns - 1) dc = 0;
    if (minRow() + dr < 0 || maxRow() + dr > rows - 1) dr = 0;
    return {{anchor.column + dc, anchor.row + dr}, {active.column + dc, active.row + dr}};
}

// The active cell may pass the anchor: with the anchor in column 2 and the active cell in column
// 3, two presses of left select columns 1 to 2.
GridSelection GridSelection::extended(GridKey key, int columns, int rows) const {
    return {anchor,
            {clampIndex(active.column + key.columnStep(), columns), clampIndex(active.row + key.rowStep(), rows)}};
}

}  // namespace pellucor

std::size_t std::hash<pellucor::PickerGrid>::operator()(const pellucor::PickerGrid& grid) const noexcept {
    std::size_t seed = std::hash<int>{}(grid.columns);
    pellucor::hashMix(seed, std::hash<int>{}(grid.rows));
    return seed;
}

std::size_t std::hash<pellucor::GridCell>::operator()(const pellucor::GridCell& cell) const noexcept {
    std::size_t seed = std::hash<int>{}(cell.column);
    pellucor::hashMix(seed, std::hash<int>{}(cell.row));
    return seed;
}

// Anchor and active count separately, as in equality: the same cells selected from opposite
// corners are different selections.
std::size_t std::hash<pellucor::GridSelection>::operator()(const pellucor::GridSelection& s) const noexcept {
    std::size_t seed = std::hash<pellucor::GridCell>{}(s.anchor);
    pellucor::hashMix(seed, std::hash<pellucor::GridCell>{}(s.active));
    return seed;
}
