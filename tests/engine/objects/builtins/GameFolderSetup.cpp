// Every process of this test program works in a game folder of its own: the tests write data
// files relative to the current folder, and ctest runs several tests of the program at once.
#include "tests/support/GameFolder.h"

namespace {
const bool g_inGameFolder = !gameFolder().empty();
}
