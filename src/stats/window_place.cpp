/*
 * Places the statistics window next to the main window on one screen, working in pixel rectangles.
 * placeBeside first fits the requested size to the screen and aligns the top with the main window.
 * It then tries the right side, then the left. Failing both, it pushes against the roomier screen
 * edge and keeps kMainWindowStrip of the main window uncovered.
 */
#include "stats/window_place.h"

#include <algorithm>

namespace tankora {

PlaceRect placeBeside(const PlaceRect& main, PlaceRect size, const PlaceRect& screen) {
    PlaceRect place = size;
    place.width = std::clamp(size.width, 1, std::max(1, screen.width));
    place.height = std::clamp(size.height, 1, std::max(1, screen.height));
    place.top = std::clamp(main.top, screen.top, std::max(screen.top, screen.bottom() - place.height));

    const int roomRight = screen.right() - main.right() - kWindowGap;
    const int roomLeft = main.left - screen.left - kWindowGap;
    if (roomRight >= place.width) {
        place.left = main.right() + kWindowGap;
    } else if (roomLeft >= place.width) {
        place.left = main.left - kWindowGap - place.width;
    } else if (roomRight >= roomLeft) {
        // Against the right edge; its left edge no further left than the strip.
        place.left =
            std::max(screen.right() - place.width, std::min(main.left + kMainWindowStrip, main.right()));
        place.left = std::max(place.left, screen.left);
        place.width = std::min(place.width, screen.right() - place.left);
    } else {
        place.left = screen.left;
        const int limit = std::max(main.right() - kMainWindowStrip, main.left);
        place.width = std::max(1, std::min(place.width, limit - place.left));
    }
    return place;
}

}  // namespace tankora
