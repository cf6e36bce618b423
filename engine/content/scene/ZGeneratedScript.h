#pragma once
// A script text made from an element's name, and the source name its errors are reported under.
//
// A value record: VyElementNameScripts::make returns them, its generate compiles them. Threads: as
// the scene the element is in.

#include <string>

struct ZGeneratedScript {
    std::string text;
    const char *source = nullptr;
};
