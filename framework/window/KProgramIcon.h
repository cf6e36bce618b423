#pragma once
// The program's own icon: the runtime's emblem, drawn by tools/makeart (vy_makeicon) while the
// program is built and compiled into it. The game window shows it from its creation on and again
// each time it goes back to windowed. Constant data: any thread may read it.

#include <cstdint>

class KProgramIcon {
public:
    static int size();  // the picture is size x size pixels
    // size x size words 0xAARRGGBB, rows top-down.
    static const uint32_t *pixels();
};
