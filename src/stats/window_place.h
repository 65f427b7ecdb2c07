// Where the statistics window opens: beside the main window when the screen has room,
// and never over the whole of it.
#pragma once

namespace tankora {

struct PlaceRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }  // one past the last column
    int bottom() const { return top + height; }
    bool operator==(const PlaceRect&) const = default;
};

// The gap between the two windows, and how much of the main window stays in sight when
// the screen is too small to put them side by side.
inline constexpr int kWindowGap = 8;
inline constexpr int kMainWindowStrip = 160;

// The window's rectangle for `size` (width and height used) next to `main` inside
// `screen`: right of it, else left of it, else against the screen edge on the roomier
// side, narrowed when needed so that a strip of the main window stays uncovered.
PlaceRect placeBeside(const PlaceRect& main, PlaceRect size, const PlaceRect& screen);

}  // namespace tankora
