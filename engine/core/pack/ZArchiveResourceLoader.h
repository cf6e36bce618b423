#pragma once
// Mounts the game's data packs ("data.pak", then "data_hd.pak" or "data_sd.pak") into the
// framework's archive chain with the packs' password. Packs mounted first are searched first;
// whatever no pack holds is read from the game folder.

#include <string>
#include <vector>

class ZArchiveResourceLoader {
public:
    // The single loader, created on first use with the game folder (the data path) as its base.
    static ZArchiveResourceLoader *instance();
    // Deletes the single loader (program end); the archives stay mounted.
    static void destroyInstance();

    // A loader that resolves pack names against baseFolder.
    explicit ZArchiveResourceLoader(std::string baseFolder);
    ZArchiveResourceLoader(const ZArchiveResourceLoader &) = delete;
    ZArchiveResourceLoader &operator=(const ZArchiveResourceLoader &) = delete;
    virtual ~ZArchiveResourceLoader();

    // Mounts one pack, named relative to the base folder, at the end of the chain. True when
    // the framework accepted it; its path is then added to the mounted names.
    bool mountArchive(const char *packName);

    // The packs' password, assembled at run time from the build setting.
    static std::string buildArchivePassword();

    // Paths of the packs mounted so far, in mounting order (a pack mounted twice is listed twice).
    const std::vector<std::string> &mountedNames() const { return m_mountedNames; }
    const std::string &baseFolder() const { return m_baseFolder; }

private:
    std::string resolvePath(const char *packName) const;

    std::string m_baseFolder;
    std::vector<std::string> m_mountedNames;
};
