#include "engine/content/scenefiles/VyScenePaths.h"

#include "framework/system/KLog.h"

#include <vector>

namespace VyScenePaths {

bool normalise(const std::string &path, std::string &out) {
    std::string text = path;
    for (char &c : text)
        if (c == '\\') c = '/';
    out.clear();
    if (!text.empty() && text[0] == '/') return false;
    if (text.size() >= 2 && text[1] == ':') return false;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    for (const std::string &part : parts) {
        if (!out.empty()) out += '/';
        out += part;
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
        nameOut = given.substr(slash + 1);
        const size_t dot = nameOut.rfind('.');
        if (dot != std::string::npos) nameOut.resize(dot);
    }
    return true;
}

bool resolveFile(const char *folder, const char *name, std::string &out) {
    std::string given = name ? name : "";
    const bool bare = given.find('/') == std::string::npos && given.find('\\') == std::string::npos;
    const std::string full = bare ? std::string(folder ? folder : "") + "/" + given : given;
    if (normalise(full, out)) return true;
    KLog::error("Scene", "file \"%s\" is outside the game folder, not used", given.c_str());
    return false;
}

}  // namespace VyScenePaths
