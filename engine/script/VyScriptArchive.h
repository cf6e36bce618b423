#pragma once
// The save archive as the script records use it: one routine serves saving and loading, each
// operation reads or writes by the archive's direction and returns false when the archive
// failed. The engine's save archive implements it.

#include "engine/core/base/ZValue.h"

#include <cstdint>

class VyScriptArchive {
public:
    VyScriptArchive() = default;
    VyScriptArchive(const VyScriptArchive &) = delete;
    VyScriptArchive &operator=(const VyScriptArchive &) = delete;
    virtual ~VyScriptArchive() = default;

    virtual bool isLoading() const = 0;
    // The file version being read or written.
    virtual int version() const = 0;
    // True when a loading archive has no more input.
    virtual bool atEnd() const = 0;

    virtual bool serializeBytes(void *bytes, int length) = 0;
    // A text: 32-bit length (-1 for null), at most 65535 bytes; texts read are interned.
    virtual bool serializeString(const char *&text) = 0;
    // A value by its type code; references by name.
    virtual bool serializeValue(ZValue &value) = 0;
};
