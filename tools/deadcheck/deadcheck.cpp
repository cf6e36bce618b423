// Checks the runtime's sources for dead functions (see DeadFunctions.h): the functions declared
// or defined under engine/, framework/, platform/ and app/ (fuzz targets aside), against the
// names used in those folders and in tests/, tools/, bench/ and fuzz/.
//
//   vy_deadcheck <source root> <allow-list>
//
// Each dead function is one line "Dead-function check: <file>:<line>: <function> ..., ERROR" on
// standard error, and so is an allow-list entry that names no function; the exit code is then 1.

#include "tools/deadcheck/DeadFunctions.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

bool readText(const fs::path &path, std::string &text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool isSource(const fs::path &path) {
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".inl" || extension == ".cpp" ||
           extension == ".cc" || extension == ".c";
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <source root> <allow-list>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    std::string allowText;
    if (!readText(argv[2], allowText)) {
        fprintf(stderr, "Dead-function check: cannot read %s, ERROR\n", argv[2]);
        return 2;
    }

    // Headers first, so a function is named where it is declared.
    std::vector<std::pair<bool, std::string>> paths;
    for (const char *folder : {"app", "engine", "framework", "platform", "bench", "fuzz", "tests", "tools"}) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(root / folder, error), end; !error && it != end; it.increment(error)) {
            if (!it->is_regular_file() || !isSource(it->path())) continue;
            const std::string relative = it->path().lexically_relative(root).generic_string();
            const std::string extension = it->path().extension().string();
            paths.push_back({extension == ".cpp" || extension == ".cc" || extension == ".c", relative});
        }
    }
    std::sort(paths.begin(), paths.end());

    std::vector<deadcheck::SourceFile> files;
    for (const auto &[source, relative] : paths) {
        deadcheck::SourceFile file;
        file.path = relative;
        if (!readText(root / relative, file.text)) {
            fprintf(stderr, "Dead-function check: cannot read %s, ERROR\n", relative.c_str());
            return 2;
        }
        const std::string top = relative.substr(0, relative.find('/'));
        const bool runtime = top == "app" || top == "engine" || top == "framework" || top == "platform";
        file.checked = runtime && relative.find("/fuzz/") == std::string::npos;
        files.push_back(std::move(file));
    }

    const deadcheck::Result result = deadcheck::findDeadFunctions(files, deadcheck::parseAllowList(allowText));
    for (const deadcheck::Finding &finding : result.findings) {
        fprintf(stderr, "Dead-function check: %s:%d: %s %s, ERROR\n", finding.path.c_str(), finding.line,
                finding.function.c_str(),
                finding.neverDefined ? "is declared but never defined" : "is defined but its name is used nowhere");
    }
    for (const std::string &entry : result.staleAllowances) {
        fprintf(stderr, "Dead-function check: %s: \"%s\" names no function, ERROR\n", argv[2], entry.c_str());
    }
    if (!result.findings.empty() || !result.staleAllowances.empty()) {
        fprintf(stderr,
                "Dead-function check: %zu dead functions, %zu stale allow-list entries: remove the functions, or "
                "list one the sources cannot name (a library's callback, a name the game data uses) in the "
                "allow-list with why, ERROR\n",
                result.findings.size(), result.staleAllowances.size());
        return 1;
    }
    printf("Dead-function check: %d functions in %zu files, each defined and used\n", result.functions, files.size());
    return 0;
}
