#pragma once
// Match-3 level files (".m3bin") from a readable text, so that a level can be reviewed and changed
// like any other source. The text holds one or more boards, in board order:
//
//   ; a comment line
//   board 6 5            a new board of 6 columns and 5 rows (1..20 each)
//   drop down            where figures fall: down (the default), up, left or right
//   kinds 4              the figure kinds A, B, C, D (up to 26); each matches only its own kind
//   row ABCD.B           one row of cells, top row first, one character a cell:
//                          A..Z  a cell holding a figure of that kind at the start
//                          .     an empty cell
//                          #     no cell (a hole in the board)
//                        a lower-case letter is a frozen cell holding that kind
//   spawn ABCD           the cells of the edge figures fall away from spawn new ones, of the
//                        kinds named, each as likely as the others
//
// A board needs all its rows. Anything else is an error naming its line.
//
// Plain functions over values; any thread.

#include "engine/minigames/match3/ZMatch3LevelFile.h"

#include <memory>
#include <string>
#include <vector>

namespace makelevel {

// The boards of a level text; false with a message naming the line when the text is wrong.
bool parseLevelText(const std::string &text, std::vector<std::unique_ptr<NSMatch3::ZInfoTable>> &boards,
                    std::string &error);

// The bytes of a level file holding the boards, as the runtime reads them.
std::string levelFileBytes(const std::vector<std::unique_ptr<NSMatch3::ZInfoTable>> &boards);

}  // namespace makelevel
