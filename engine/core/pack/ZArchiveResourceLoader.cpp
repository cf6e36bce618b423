/*
 * Turns pack names into paths and adds those packs to the framework's archive chain.
 * mountArchive() builds the password from the hex setting, resolves the name against the cleaned
 * base folder, and records the path if the framework accepts the pack. A shared loader is made on
 * demand from the data path.
 */
#include "engine/core/pack/ZArchiveResourceLoader.h"

#include "framework/resource/KResource.h"
#include "framework/system/KSystem.h"

#ifndef VY_PACK_PASSWORD_HEX
#define VY_PACK_PASSWORD_HEX ""
#endif

namespace {

ZArchiveResourceLoader *g_instance = nullptr;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

ZArchiveResourceLoader *ZArchiveResourceLoader::instance() {
    if (!g_instance) {
        const char *dataPath = KSystem::getDataPath();
        g_instance = new ZArchiveResourceLoader(dataPath ? dataPath : "");
    }
    return g_instance;
}

void ZArchiveResourceLoader::destroyInstance() {
    delete g_instance;
    // Clearing the pointer lets a later instance() build a new loader, whose list of mounted names
    // starts empty.
    g_instance = nullptr;
}

ZArchiveResourceLoader::ZArchiveResourceLoader(std::string baseFolder) : m_baseFolder(std::move(baseFolder)) {
    for (char &c : m_baseFolder) {
        if (c == '\\') c = '/';
    }
    while (m_baseFolder.size() > 1 && m_baseFolder.back() == '/') m_baseFolder.pop_back();
}

ZArchiveResourceLoader::~ZArchiveResourceLoader() = default;

std::string ZArchiveResourceLoader::buildArchivePassword() {
    static constexpr char kHex[] = VY_PACK_PASSWORD_HEX;
    std::string password;
    password.reserve(sizeof kHex / 2);
    // Two digits make one byte: 4 and a give 4 << 4 | 10 = 74. A lone last digit is dropped, and a
    // character that is no hex digit ends the password there.
    for (size_t i = 0; kHex[i] && kHex[i + 1]; i += 2) {
        int high = hexDigit(kHex[i]);
        int low = hexDigit(kHex[i + 1]);
        if (high < 0 || low < 0) break;
        password += static_cast<char>(high << 4 | low);
    }
    return password;
}

std::string ZArchiveResourceLoader::resolvePath(const char *packName) const {
    std::string name = packName ? packName : "";
    for (char &c : name) {
        if (c == '\\') c = '/';
    }
    // A name with a leading slash is taken as a full path and skips the base folder.
    if (!name.empty() && name[0] == '/') return name;
    if (m_baseFolder.empty()) return name;
    // The general form below would give two slashes for this base.
    if (m_baseFolder == "/") return "/" + name;
    return m_baseFolder + "/" + name;
}

bool ZArchiveResourceLoader::mountArchive(const char *packName) {
    std::string password = buildArchivePassword();
    std::string path = resolvePath(packName);
    bool mounted = KResource::addArchive(path.c_str(), password.empty() ? nullptr : password.c_str()) == K_RES_OK;
    if (mounted) m_mountedNames.push_back(path);
    return mounted;
}
