// Packs a folder into a data pack (a zip archive) for the runtime.
//
//   vy_pack <pack file> <folder> [password]
//
// Every file under the folder becomes an entry named by its path relative to the folder, with '/'
// separators, in sorted order, deflated. With a non-empty password the entries are encrypted with
// traditional zip encryption, which the runtime's archive reader decrypts with the build's pack
// password; without one they are stored plainly. Entry times are fixed, so the same input gives
// the same pack.

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool readWhole(const fs::path &path, std::vector<char> &data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool addEntry(zipFile zip, const std::string &name, const std::vector<char> &data, const char *password) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = 2024;  // a fixed time keeps packs reproducible
    info.tmz_date.tm_mon = 0;
    info.tmz_date.tm_mday = 1;

    const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size()));
    const int opened = zipOpenNewFileInZip3_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                               Z_BEST_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                               password, crc, data.size() >= 0xFFFFFFFFu ? 1 : 0);
    if (opened != ZIP_OK) return false;
    const bool written =
        data.empty() || zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
    return zipCloseFileInZip(zip) == ZIP_OK && written;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: %s <pack file> <folder> [password]\n", argv[0]);
        return 2;
    }
    const fs::path packPath = argv[1];
    const fs::path root = argv[2];
    const char *password = argc == 4 && argv[3][0] ? argv[3] : nullptr;

    std::error_code error;
    if (!fs::is_directory(root, error)) {
        fprintf(stderr, "pack: %s is not a folder\n", root.string().c_str());
        return 1;
    }
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_regular_file()) names.push_back(fs::relative(it->path(), root).generic_string());
    }
    if (error) {
        fprintf(stderr, "pack: cannot list %s\n", root.string().c_str());
        return 1;
    }
    std::sort(names.begin(), names.end());

    const fs::path temporary = packPath.string() + ".part";
    zipFile zip = zipOpen64(temporary.string().c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        fprintf(stderr, "pack: cannot create %s\n", temporary.string().c_str());
        return 1;
    }
    bool ok = true;
    for (const std::string &name : names) {
        std::vector<char> data;
        if (!readWhole(root / name, data) || !addEntry(zip, name, data, password)) {
            fprintf(stderr, "pack: cannot add %s\n", name.c_str());
            ok = false;
            break;
        }
    }
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (ok) fs::rename(temporary, packPath, error);
    if (!ok || error) {
        fs::remove(temporary, error);
        fprintf(stderr, "pack: cannot write %s\n", packPath.string().c_str());
        return 1;
    }
    printf("pack: %s, %zu files%s\n", packPath.string().c_str(), names.size(), password ? ", encrypted" : "");
    return 0;
}
