/*
 * Checks placeBeside, which takes the main window's rectangle, a wanted size and the screen's
 * rectangle and returns where a second window goes. Every case must match an exact rectangle, lie
 * wholly on the screen and leave part of the main window uncovered. coversWhole and inside compare
 * edges through right() and bottom().
 */
#include "stats/window_place.h"

#include <gtest/gtest.h>

namespace tankora::testing {
namespace {

bool coversWhole(const PlaceRect& over, const PlaceRect& under) {
    return over.left <= under.left && over.right() >= under.right() && over.top <= under.top &&
           over.bottom() >= under.bottom();
}

bool inside(const PlaceRect& rect, const PlaceRect& screen) {
    return rect.left >= screen.left && rect.right() <= screen.right() && rect.top >= screen.top &&
           rect.bottom() <= screen.bottom();
}

TEST(WindowPlace, BesideTheMainWindowWhenThereIsRoomAndNeverOverAllOfIt) {
    const PlaceRect size{0, 0, 1120, 720};
    struct Case {
        const char* name;
        PlaceRect main;
        PlaceRect screen;
        PlaceRect expected;
    };
    // With room on the right, the window starts 8 px past the main window (100 + 640 + 8 = 748) at
    // its top; on the left it ends 8 px before it (1800 − 8 − 1120 = 672).
    const std::vector<Case> cases = {
        {"room on the right", {100, 100, 640, 480}, {0, 0, 2560, 1440}, {748, 100, 1120, 720}},
        {"room only on the left", {1800, 200, 640, 480}, {0, 0, 2560, 1440}, {672, 200, 1120, 720}},
        {"a second screen's coordinates",
         {2700, 100, 640, 480},
         {2560, 0, 1920, 1080},
         {3348, 100, 1120, 720}},
        {"centred on a full-HD screen: against the right edge, the main window's left in sight",
         {640, 300, 640, 480},
         {0, 0, 1920, 1080},
         {800, 300, 1120, 720}},
        {"a small screen: narrowed to keep a strip",
         {100, 50, 640, 480},
         {0, 0, 1024, 768},
         {260, 48, 764, 720}},
        {"the main window at the right of a small screen",
         {380, 0, 640, 480},
         {0, 0, 1024, 768},
         {0, 0, 860, 720}},
        {"the main window low: kept on the screen",
         {100, 700, 640, 480},
         {0, 0, 2560, 1000},
         {748, 280, 1120, 720}},
    };
    // Where neither side fits, 160 px of the main window stay uncovered: 640 to 800 on the full-HD
    // screen, 100 to 260 and 860 to 1020 on the small one. Tops rise just enough to fit, as 768 −
    // 720 = 48 and 1000 − 720 = 280.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaceRect place = placeBeside(c.main, size, c.screen);
        EXPECT_EQ(place, c.expected);
        EXPECT_TRUE(inside(place, c.screen));
        EXPECT_FALSE(coversWhole(place, c.main));
    }
}

// A 5000 by 5000 request on an 800 by 600 screen is still bounded to it and still leaves part of
// the main window in sight, though that window fills the screen.
TEST(WindowPlace, AWindowLargerThanTheScreenIsBoundedToIt) {
    const PlaceRect screen{0, 0, 800, 600};
    const PlaceRect place = placeBeside({0, 0, 800, 600}, {0, 0, 5000, 5000}, screen);
    EXPECT_TRUE(inside(place, screen));
    EXPECT_FALSE(coversWhole(place, {0, 0, 800, 600}));
}

}  // namespace
}  // namespace tankora::testing
