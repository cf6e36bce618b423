#pragma once
// Name helpers shared by the archive kinds: case-insensitive keys, '\' to '/', and finding a
// loose file on disk whatever the case of its name.

#include <cstddef>
#include <string>
#include <string_view>

namespace KResourceNames {

// ASCII lower case, '\' turned into '/': the key under which an entry name is looked up.
std::string lookupKey(std::string_view name);

// The name with every '\' turned into '/'.
std::string withSlashes(std::string_view name);

// True when text begins with prefix, ignoring ASCII case.
bool startsWithNoCase(std::string_view text, std::string_view prefix);

// The path of an existing file or folder whose name equals path ignoring ASCII case, component
// by component ("Data/A.PNG" finds "data/a.png"). An exact match is preferred. False when
// nothing matches.
bool resolveNoCase(const std::string &path, std::string *resolved);

}  // namespace KResourceNames

#include "framework/resource/KResource.h"

#include <vector>

namespace KResourceNames {

struct EntryView {
    std::string_view name;
    bool isFolder;
};

// Reports the direct children of folder ("" or "/" for the top) among entries, each once, with
// the rest of its name (no trailing '/') and its folder flag; a folder that only appears inside
// longer names is reported as a folder. False when the callback stopped it.
bool enumerateChildren(const std::vector<EntryView> &entries, const char *folder,
                       KResourceArchive::EnumerateCallback callback, void *user);

}  // namespace KResourceNames
