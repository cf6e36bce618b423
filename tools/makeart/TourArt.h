#pragma once
// The pictures of the clock's works, the demo's last location, and of the puzzles played there:
// the works and their five stations, the backdrop the puzzles share, the match-3 gems and boards,
// the marbles, beads and their cannon, the spring pins and coils, the skip plate, and the strategy
// guide's page and its puzzles' screenshots. The stations and the plate get hover variants.

#include <filesystem>
#include <vector>

#include "Art.h"

namespace makeart {

// A screenshot of a place for the guide: a 1024x768 scene with its props stamped on (each by its
// top left corner) shrunk to 256x192, each pixel the mean of a 4x4 block, in the brass frame of
// the puzzles' screenshots.
struct GuideProp {
    const Picture *picture;
    float x, y;
};
Picture drawGuideView(Picture scene, const std::vector<GuideProp> &props);

// Draws them all under out (the folder the pack is made from); false when a file could not be
// written.
bool drawTourArt(const std::filesystem::path &out);

}  // namespace makeart
