#pragma once
// Names the script module keeps: the game's string table (ZStringTable) holds one copy of each.

#include "engine/core/base/ZStringTable.h"

// The game table's interned handle of text.
inline const char *internString(const char *text) { return ZStringTable::instance().intern(text); }
