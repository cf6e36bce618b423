/*
 * Sets the kind by comparing the whole name, case included.
 */
#include "engine/content/package/ZContentType.h"

#include <cstring>

ZContentType::ZContentType(const char *contentName) {
    // The array's extra zeroed byte still ends a name of 32 or more characters.
    std::strncpy(name, contentName, kMaxName);
    if (std::strncmp(contentName, "main", kMaxName) == 0) kind = 10;
    else if (std::strncmp(contentName, "se", kMaxName) == 0) kind = 20;
    else if (std::strncmp(contentName, "ce", kMaxName) == 0) kind = 30;
}
