// The demo's marble wheel: the path its marbles roll (the spline through the scene's points, as
// the ball chain builds it) runs inside the groove drawn on the wheel's picture, from the first
// point to the hole at the hub. Both are taken from the staged game data that the build makes.

#include "engine/minigames/ballchain/VyZumaPath.h"

#include "engine/core/base/ZMath.h"
#include "framework/image/KImage.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kScenes =
    std::filesystem::path(VY_DEMO_STAGE_DIR) / "data" / "adventure" / "data" / "scenes";

// The points p_00, p_01, ... of a scene's text form, in that order: each element's first X and Y
// keyframe values.
std::vector<VyPoint> pathPoints(const std::string &scene) {
    std::vector<VyPoint> points;
    std::istringstream lines(scene);
    std::string line;
    bool inPoint = false;
    char wanted = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("O ", 0) == 0) {
            inPoint = line.rfind("O p_", 0) == 0;
            if (inPoint) points.push_back({});
            wanted = 0;
        } else if (inPoint && (line == "X 1" || line == "Y 1")) {
            wanted = line[0];
        } else if (inPoint && wanted && line.rfind("K 0 ", 0) == 0) {
            (wanted == 'X' ? points.back().x : points.back().y) = std::stof(line.substr(4));
            wanted = 0;
        }
    }
    return points;
}

TEST(DemoMarbleTrack, TheMarblesRollInsideTheGroove) {
    buildTrigTables();
    const std::vector<VyPoint> points = pathPoints(readFile((kScenes / "zuma" / "zuma.scene").string()));
    ASSERT_GE(points.size(), 2u);
    VyZumaPath path;
    ASSERT_TRUE(path.build(points));

    const std::string png = readFile((kScenes / "clockworks" / "marble_track.png").string());
    KImage track;
    ASSERT_TRUE(track.decode(KImage::kFilePng, reinterpret_cast<const uint8_t *>(png.data()), png.size()));
    // Every place a marble's centre passes is on the groove's dark channel: opaque, and darker
    // than its brass lips; at the end it crosses the brass rim of the hole at the hub.
    const VyPoint hub = points.back();
    int outside = 0;
    std::string first;
    for (int i = 0; i < path.count(); i++) {
        const VyPoint at = path.position(i);
        if (std::hypot(at.x - hub.x, at.y - hub.y) < 31.0f) continue;
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        bool inGroove = x >= 0 && y >= 0 && x < track.width && y < track.height;
        if (inGroove) {
            const uint32_t p = track.pixels[static_cast<size_t>(y) * static_cast<size_t>(track.width) + x];
            const int alpha = p >> 24, brightest = std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF});
            inGroove = alpha > 200 && brightest < 90;
        }
        if (!inGroove && outside++ == 0)
            first = std::to_string(i) + " at " + std::to_string(x) + "," + std::to_string(y);
    }
    track.freePixels();
    EXPECT_EQ(outside, 0) << "of " << path.count() << " places, the first " << first;
}

}  // namespace
