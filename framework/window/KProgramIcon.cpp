#include "framework/window/KProgramIcon.h"

// Written by the build (framework/window/CMakeLists.txt): kProgramIconSize, kProgramIconPixels.
#include "KProgramIconPixels.inc"

int KProgramIcon::size() { return kProgramIconSize; }

const uint32_t *KProgramIcon::pixels() { return kProgramIconPixels; }
