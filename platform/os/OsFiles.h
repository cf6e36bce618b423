#pragma once
// File-system services: the current and per-user folders, folder creation, names that must be one
// path component, case-insensitive lookup of loose files, opening files and listing folders.
// Paths are UTF-8 with '/' separators. Results go to caller buffers, always NUL-terminated; a
// result that does not fit makes the call fail.

#include <cstddef>
#include <cstdio>

class OsFiles {
public:
    // The process's current folder, without a trailing separator.
    static bool currentDirectory(char *out, size_t outSize);

    // The per-user application-data folder: $XDG_DATA_HOME when it is set to an absolute path, else
    // $HOME/.local/share; created with its parents. No trailing separator.
    static bool userDataFolder(char *out, size_t outSize);

    // The user's documents folder: $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of
    // user-dirs.dirs in $XDG_CONFIG_HOME (else ~/.config), else $HOME/Documents; created with its
    // parents. No trailing separator.
    static bool documentsFolder(char *out, size_t outSize);

    // Copies a file's bytes to a new or replaced file; true when all were written.
    static bool copyFile(const char *source, const char *destination);

    // Pushes a written file's bytes to the disk (the C library's buffer, then the system's);
    // true when both succeeded. The file stays open.
    static bool flushToDisk(FILE *file);
    // Moves a file onto a new name, replacing a file already there in one step; true on success.
    // Both names are taken exactly (no case lookup): these serve the files the program writes.
    static bool replaceFile(const char *source, const char *destination);
    // Deletes the file of exactly that name; true when it is gone afterwards (also when it was
    // never there).
    static bool removeFile(const char *path);

    // Creates one folder; true when it exists afterwards (also when it existed already).
    static bool createFolder(const char *path);
    // Creates a folder and every missing parent; true when it exists afterwards.
    static bool createFolders(const char *path);

    // True when the name can stand as exactly one path component: not empty, not "." or "..", and
    // free of '/', '\\' and control characters (a NUL inside the name ends it, so the check covers the
    // whole given text).
    static bool isSingleComponent(const char *name);

    static bool pathExists(const char *path);
    static bool isFolder(const char *path);

    // Finds a path the way a case-insensitive file system would. When the exact path exists it is
    // copied unchanged; otherwise each component is matched exactly or, failing that, ignoring ASCII
    // case (the first match in byte order wins). Returns true when the whole path was found; on false,
    // `out` still holds the matched leading components followed by the rest as given, which is the
    // name to create a new file under. "." and ".." components are kept as they are.
    static bool resolvePathCase(const char *path, char *out, size_t outSize);

    // fopen() with the name looked up by resolvePathCase, so "Data/Intro.PNG" opens "data/intro.png"
    // and writing to "Save.sav" replaces an existing "save.sav". Null on failure.
    static FILE *openFile(const char *path, const char *mode);

    // Calls callback(name, isFolder, user) for every entry of the folder, "." and ".." included,
    // until it returns false. False when the folder cannot be read (the callback is never called).
    using ListCallback = bool (*)(const char *name, bool isFolder, void *user);
    static bool listDirectory(const char *folder, ListCallback callback, void *user);
};
