/*
 * Turns paths written in scene data into clean paths relative to the game folder and refuses those
 * that lead out of it. splitSceneName and resolveFile each join folder and name, then leave the
 * check to normalise, which works on the text alone and never touches the disk. They log a
 * refusal; normalise only returns false.
 */
#include "engine/content/scenefiles/VyScenePaths.h"

#include "framework/system/KLog.h"

#include <cstring>

namespace VyScenePaths {

// For "a/b/../c" out grows to "a", then "a/b", shrinks to "a" and ends as "a/c". The two arguments
// must be different strings, since out is cleared before path is read. After false, out may hold a
// partial result.
bool normalise(const std::string &path, std::string &out) {
    // Part by part straight into out: a scene's load normalises the path of every picture.
    out.clear();
    auto isSlash = [&path](size_t at) { return path[at] == '/' || path[at] == '\\'; };
    if (!path.empty() && isSlash(0)) return false;
    if (path.size() >= 2 && path[1] == ':') return false;
    out.reserve(path.size());
    for (size_t start = 0; start <= path.size();) {
        size_t end = start;
        while (end < path.size() && !isSlash(end)) end++;
        const size_t length = end - start;
        if (length == 2 && path[start] == '.' && path[start + 1] == '.') {
            if (out.empty()) return false;
            const size_t slash = out.rfind('/');
            out.resize(slash == std::string::npos ? 0 : slash);
        } else if (length > 0 && !(length == 1 && path[start] == '.')) {
            if (!out.empty()) out += '/';
            out.append(path, start, length);
        }
        start = end + 1;
    }
    return true;
}

bool splitSceneName(const char *folder, const char *name, std::string &folderOut, std::string &nameOut) {
    const std::string base = folder ? folder : "";
    std::string given = name ? name : "";
    for (char &c : given)
        if (c == '\\') c = '/';
    std::string joined;
    const size_t slash = given.rfind('/');
    const std::string full = slash == std::string::npos ? base : base + "/" + given.substr(0, slash);
    if (!normalise(full, joined)) {
        KLog::error("Scene", "\"%s\" in \"%s\" is outside the game folder, not loaded", given.c_str(), base.c_str());
        return false;
    }
    folderOut = joined;
    if (slash == std::string::npos) {
        nameOut = given;
    } else {
        // Folder "levels" with name "../intro/start.scene" gives folder "intro" and name "start";
        // a name without a slash keeps its extension.
        nameOut = given.substr(slash + 1);
        const size_t dot = nameOut.rfind('.');
        if (dot != std::string::npos) nameOut.resize(dot);
    }
    return true;
}

bool resolveFile(const char *folder, const char *name, std::string &out) {
    const char *given = name ? name : "";
    // Unlike in splitSceneName, a name with a slash ignores folder here.
    const bool bare = !std::strchr(given, '/') && !std::strchr(given, '\\');
    std::string full;
    if (bare) {
        const char *base = folder ? folder : "";
        full.reserve(std::strlen(base) + 1 + std::strlen(given));
        full.append(base).append(1, '/');
    }
    full.append(given);
    if (normalise(full, out)) return true;
    KLog::error("Scene", "file \"%s\" is outside the game folder, not used", given);
    return false;
}

}  // namespace VyScenePaths
