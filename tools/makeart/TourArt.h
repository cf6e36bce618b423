#pragma once
// The pictures of the clock's works, the demo's last location, and of the puzzles played there:
// the works and their five stations, the backdrop the puzzles share, the match-3 gems and boards,
// the marbles, beads and their cannon, the spring pins and coils, the skip plate, and the strategy
// guide's page and screenshots. The stations and the plate get hover variants.

#include <filesystem>

namespace makeart {

// Draws them all under out (the folder the pack is made from); false when a file could not be
// written.
bool drawTourArt(const std::filesystem::path &out);

}  // namespace makeart
