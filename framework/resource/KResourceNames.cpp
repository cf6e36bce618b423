/*
 * Turns entry names into case-insensitive keys and uses them to list the direct children of a
 * folder out of a flat list of full names. Keys serve only for comparing and spotting repeats; the
 * callback gets the entry's own spelling.
 */
#include "framework/resource/KResourceNames.h"

#include "platform/os/OsFiles.h"

namespace KResourceNames {

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string lookupKey(std::string_view name) {
    std::string key(name);
    for (char &c : key) c = (c == '\\') ? '/' : lowerAscii(c);
    return key;
}

std::string withSlashes(std::string_view name) {
    std::string result(name);
    for (char &c : result) {
        if (c == '\\') c = '/';
    }
    return result;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

bool resolveNoCase(const std::string &path, std::string *resolved) {
    if (path.empty()) return false;
    char buffer[4096];
    if (!OsFiles::resolvePathCase(path.c_str(), buffer, sizeof buffer)) return false;
    *resolved = buffer;
    return true;
}

}  // namespace KResourceNames

#include <unordered_set>

namespace KResourceNames {

bool enumerateChildren(const std::vector<EntryView> &entries, const char *folder,
                       KResourceArchive::EnumerateCallback callback, void *user) {
    if (!callback) return true;
    // The prefix is either empty (the top) or ends in exactly one '/': "Data\" and "data//" both
    // become "data/". Without that slash, folder "data" would also match "database/x".
    std::string prefix = lookupKey(folder ? folder : "");
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    if (!prefix.empty()) prefix += '/';

    std::unordered_set<std::string> reported;
    for (const EntryView &entry : entries) {
        std::string key = lookupKey(entry.name);
        // A key is as long as its name, so the prefix length also cuts entry.name correctly: under
        // "data/", "Data/Sub/a.png" leaves "Sub/a.png", which is reported as folder "Sub".
        if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) continue;
        std::string_view rest = entry.name.substr(prefix.size());
        bool isFolder = entry.isFolder;
        size_t slash = rest.find('/');
        if (slash == std::string_view::npos) slash = rest.find('\\');
        if (slash != std::string_view::npos) {
            isFolder = true;
            rest = rest.substr(0, slash);
        }
        if (rest.empty()) continue;
        // The first entry that yields a child decides its reported spelling and folder flag; later
        // ones are dropped.
        if (!reported.insert(lookupKey(rest)).second) continue;
        std::string name(rest);
        if (!callback(name.c_str(), isFolder, user)) return false;
    }
    return true;
}

}  // namespace KResourceNames
