// Checks that the files of each target can be compiled as one (CI's unity build): no two of them
// define the same name at namespace scope (see UnityNames.h).
//
//   vy_unitycheck <list>
//
// The list, written by CMake: "target <name>" lines, each followed by its source files, one a line.
// Every clash is named on standard error, with the target and both places; the exit code is then 1.

#include "tools/unitycheck/UnityNames.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// The clashes of one target, printed; false when there were any or a file could not be read.
bool checkTarget(const std::string &target, const std::vector<std::string> &paths) {
    std::vector<unitycheck::SourceFile> files;
    for (const std::string &path : paths) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            fprintf(stderr, "UnityCheck: %s: cannot read %s\n", target.c_str(), path.c_str());
            return false;
        }
        files.push_back({path, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    const std::vector<unitycheck::Clash> clashes = unitycheck::findClashes(files);
    for (const unitycheck::Clash &clash : clashes) {
        fprintf(stderr, "UnityCheck: %s: %s is defined in %s:%d and in %s:%d\n", target.c_str(), clash.name.c_str(),
                clash.firstPath.c_str(), clash.firstLine, clash.secondPath.c_str(), clash.secondLine);
    }
    return clashes.empty();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <list of targets and their sources>\n", argv[0]);
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        fprintf(stderr, "UnityCheck: cannot read %s\n", argv[1]);
        return 2;
    }
    bool clean = true;
    int targets = 0;
    std::string target;
    std::vector<std::string> paths;
    for (std::string line; std::getline(list, line);) {
        if (line.starts_with("target ")) {
            if (!target.empty()) clean = checkTarget(target, paths) && clean;
            target = line.substr(7);
            paths.clear();
            ++targets;
        } else if (!line.empty()) {
            paths.push_back(line);
        }
    }
    if (!target.empty()) clean = checkTarget(target, paths) && clean;
    if (!clean) {
        fprintf(stderr, "UnityCheck: rename one of each pair (CI compiles each target's files as one)\n");
        return 1;
    }
    printf("UnityCheck: %d targets, no name defined twice in one\n", targets);
    return 0;
}
