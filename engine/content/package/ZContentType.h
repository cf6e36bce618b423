#pragma once
// The kind of a content from its name: "main" 10, "se" 20, "ce" 30, any other 0, with the name
// (cut to kMaxName characters). A plain value record: its content makes it once and others read it
// (VyContent::contentType). Any thread.

#include <cstdint>

struct ZContentType {
    static constexpr int kMaxName = 32;
    explicit ZContentType(const char *contentName);

    int32_t kind = 0;
    char name[kMaxName + 1] = {};
};
