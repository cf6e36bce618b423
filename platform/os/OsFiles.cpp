/*
 * Wraps POSIX and stdio file calls in static functions that report failure by their return value.
 * The per-user folder lookups build a string, create the folder and finish in copyOut, which
 * refuses to truncate. Opening goes through resolvePathCase, which walks a path by component and
 * scans a folder only where the exact name is missing. copyFile gets the same lookup through
 * openFile, while replaceFile and removeFile use names exactly as given.
 */
#include "platform/os/OsFiles.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Empties the caller's buffer so that no stale text is left after a failure. The constant false
// lets callers fail and return in one statement.
bool fail(char *out, size_t outSize) {
    if (out != nullptr && outSize > 0) out[0] = 0;
    return false;
}

bool copyOut(const std::string &text, char *out, size_t outSize) {
    if (out == nullptr || outSize == 0) return false;
    // The terminating NUL needs a byte as well: a 10-character text fits a buffer of 11 but not
    // one of 10.
    if (text.size() >= outSize) return fail(out, outSize);
    memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        if (asciiLower(*a) != asciiLower(*b)) return false;
    }
    // The loop ends as soon as either string does, so equality here means both ended together.
    // "save" against "save1" compares NUL with '1' and fails.
    return *a == *b;
}

// The entry of `folder` whose name matches `name` ignoring ASCII case; empty when none does.
std::string findEntryIgnoringCase(const std::string &folder, const std::string &name) {
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return {};
    std::string best;
    while (dirent *entry = readdir(dir)) {
        // readdir promises no order, so the smallest name in byte order is kept: with "SAVE" and
        // "Save" both present, "SAVE" wins whichever is read first.
        if (equalsIgnoringCase(entry->d_name, name.c_str()) && (best.empty() || best > entry->d_name))
            best = entry->d_name;
    }
    closedir(dir);
    return best;
}

}  // namespace

bool OsFiles::currentDirectory(char *out, size_t outSize) {
    if (out == nullptr || outSize == 0) return false;
    if (getcwd(out, outSize) == nullptr) {
        out[0] = 0;
        return false;
    }
    return true;
}

bool OsFiles::userDataFolder(char *out, size_t outSize) {
    std::string folder;
    const char *dataHome = getenv("XDG_DATA_HOME");
    // A relative value is ignored, as its meaning would change with the current directory.
    if (dataHome != nullptr && dataHome[0] == '/') {
        folder = dataHome;
    } else {
        const char *home = getenv("HOME");
        if (home == nullptr || home[0] != '/') return fail(out, outSize);
        folder = home;
        if (folder.back() != '/') folder += '/';
        folder += ".local/share";
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!createFolders(folder.c_str())) return fail(out, outSize);
    return copyOut(folder, out, outSize);
}

namespace {

// The XDG_DOCUMENTS_DIR entry of a user-dirs.dirs file: lines of NAME="value" where the value is
// an absolute path or starts with "$HOME/".
std::string documentsFromUserDirs(const std::string &file, const std::string &home) {
    FILE *in = fopen(file.c_str(), "r");
    if (in == nullptr) return {};
    std::string found;
    char line[4096];
    const char key[] = "XDG_DOCUMENTS_DIR=\"";
    while (fgets(line, sizeof line, in) != nullptr) {
        if (strncmp(line, key, sizeof key - 1) != 0) continue;
        std::string value(line + sizeof key - 1);
        size_t quote = value.find('"');
        if (quote == std::string::npos) continue;
        value.resize(quote);
        // Position 5 is the slash after "$HOME", which is kept: with home "/home/me", "$HOME/Docs"
        // becomes "/home/me/Docs".
        if (value.rfind("$HOME/", 0) == 0) value = home + value.substr(5);
        // Reading goes on after a match, so the last usable line in the file wins.
        if (!value.empty() && value[0] == '/') found = value;
    }
    fclose(in);
    return found;
}

}  // namespace

bool OsFiles::documentsFolder(char *out, size_t outSize) {
    const char *home = getenv("HOME");
    std::string homeFolder = (home != nullptr && home[0] == '/') ? home : "";
    std::string folder;
    if (const char *direct = getenv("XDG_DOCUMENTS_DIR"); direct != nullptr && direct[0] == '/') {
        folder = direct;
    } else {
        const char *config = getenv("XDG_CONFIG_HOME");
        std::string configFolder = (config != nullptr && config[0] == '/') ? config
                                   : homeFolder.empty()                    ? ""
                                                                           : homeFolder + "/.config";
        if (!configFolder.empty()) folder = documentsFromUserDirs(configFolder + "/user-dirs.dirs", homeFolder);
        if (folder.empty() && !homeFolder.empty()) folder = homeFolder + "/Documents";
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty() || !createFolders(folder.c_str())) return fail(out, outSize);
    return copyOut(folder, out, outSize);
}

bool OsFiles::copyFile(const char *source, const char *destination) {
    if (source == nullptr || destination == nullptr) return false;
    FILE *in = openFile(source, "rb");
    if (in == nullptr) return false;
    FILE *out = openFile(destination, "wb");
    if (out == nullptr) {
        fclose(in);
        return false;
    }
    bool ok = true;
    char block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof block, in)) > 0) {
        if (fwrite(block, 1, got, out) != got) {
            ok = false;
            break;
        }
    }
    // fread returns 0 at the end of the file and on an error alike; ferror tells the two apart.
    ok = ok && !ferror(in);
    fclose(in);
    // fclose stands first so that it runs even after an earlier failure. Its result counts because
    // the last buffered bytes may be written only here.
    ok = fclose(out) == 0 && ok;
    return ok;
}

bool OsFiles::flushToDisk(FILE *file) {
    if (file == nullptr) return false;
    // fsync covers only what the system already has, so the stdio buffer must be emptied first.
    if (fflush(file) != 0) return false;
    return fsync(fileno(file)) == 0;
}

bool OsFiles::replaceFile(const char *source, const char *destination) {
    if (source == nullptr || destination == nullptr) return false;
    return rename(source, destination) == 0;
}

bool OsFiles::removeFile(const char *path) {
    if (path == nullptr) return false;
    return unlink(path) == 0 || errno == ENOENT;
}

bool OsFiles::createFolder(const char *path) {
    if (path == nullptr || path[0] == 0) return false;
    if (mkdir(path, 0755) == 0) return true;
    // EEXIST is also reported when a plain file has the name, so the folder check decides.
    return errno == EEXIST && isFolder(path);
}

bool OsFiles::createFolders(const char *path) {
    if (path == nullptr || path[0] == 0) return false;
    std::string partial(path);
    // Starting at 1 skips a leading slash. Each later slash becomes a NUL for a moment, so
    // "/a/b/c" makes "/a", then "/a/b"; the full path is made after the loop.
    for (size_t i = 1; i < partial.size(); ++i) {
        if (partial[i] != '/') continue;
        partial[i] = 0;
        // The result can be ignored: if a parent could not be made, the final createFolder fails
        // as well.
        if (!isFolder(partial.c_str())) createFolder(partial.c_str());
        partial[i] = '/';
    }
    return createFolder(path);
}

bool OsFiles::isSingleComponent(const char *name) {
    if (name == nullptr || name[0] == 0) return false;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
    // Unsigned bytes matter here: as signed values, UTF-8 bytes from 0x80 up would be negative and
    // fail the test against 0x20.
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c; ++c) {
        if (*c == '/' || *c == '\\' || *c < 0x20 || *c == 0x7F) return false;
    }
    return true;
}

bool OsFiles::pathExists(const char *path) {
    struct stat info;
    return path != nullptr && stat(path, &info) == 0;
}

bool OsFiles::isFolder(const char *path) {
    struct stat info;
    return path != nullptr && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool OsFiles::resolvePathCase(const char *path, char *out, size_t outSize) {
    if (path == nullptr) return fail(out, outSize);
    if (pathExists(path)) return copyOut(path, out, outSize);

    std::string resolved;
    bool found = true;
    const char *cursor = path;
    if (*cursor == '/') {
        resolved = "/";
        while (*cursor == '/') ++cursor;
    }
    while (*cursor) {
        const char *end = strchr(cursor, '/');
        std::string component = end ? std::string(cursor, end) : std::string(cursor);
        cursor = end ? end : cursor + component.size();
        while (*cursor == '/') ++cursor;
        if (component.empty()) continue;

        std::string folder = resolved;
        bool needsSeparator = !resolved.empty() && resolved.back() != '/';
        std::string candidate = resolved + (needsSeparator ? "/" : "") + component;
        // After the first component without a match, found stays false and the remaining ones are
        // appended as given, with no more folder scans.
        if (found && component != "." && component != ".." && !pathExists(candidate.c_str())) {
            std::string match = findEntryIgnoringCase(folder, component);
            if (match.empty()) {
                found = false;
            } else {
                candidate = resolved + (needsSeparator ? "/" : "") + match;
            }
        }
        resolved = candidate;
        if (*cursor == 0 && end != nullptr) resolved += '/';  // keep a trailing separator
    }
    if (!copyOut(resolved, out, outSize)) return false;
    // The whole path is tested again because the loop accepts "." and ".." components and a
    // trailing slash without checking them.
    return found && pathExists(resolved.c_str());
}

FILE *OsFiles::openFile(const char *path, const char *mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    char resolved[4096];
    // An empty result means that the path was empty or too long for the buffer, so the name is
    // tried as given. A failed lookup with a non-empty result is still used below, since it names
    // the file to create.
    if (!resolvePathCase(path, resolved, sizeof resolved) && resolved[0] == 0) return fopen(path, mode);
    return fopen(resolved, mode);
}

bool OsFiles::listDirectory(const char *folder, ListCallback callback, void *user) {
    if (folder == nullptr || callback == nullptr) return false;
    DIR *dir = opendir(folder);
    if (dir == nullptr) return false;
    std::string entryPath;
    while (dirent *entry = readdir(dir)) {
        bool folderEntry;
        if (entry->d_type == DT_DIR) {
            folderEntry = true;
        } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            // Some file systems report no entry type, and a link has to be followed to its target,
            // so stat on the full path settles both.
            entryPath = std::string(folder) + "/" + entry->d_name;
            folderEntry = isFolder(entryPath.c_str());
        } else {
            folderEntry = false;
        }
        if (!callback(entry->d_name, folderEntry, user)) break;
    }
    closedir(dir);
    return true;
}
