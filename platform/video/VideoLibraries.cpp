/*
 * Opens the video libraries at run time and fills a table with the addresses of their functions
 * and constants. One table serves the whole process, behind a mutex: the first call of get fills
 * it through load, and later calls answer with the stored table or the stored error. Other names
 * must therefore be set with testUseNames before that first call.
 */
#include "platform/video/VideoLibraries.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// A library opened for good; false with `error` naming it and the loader's reason.
bool openLibrary(const std::string &name, void *&handle, std::string &error) {
    // RTLD_NOW resolves the library's function references here, so a missing one fails with a
    // message instead of at some later call.
    handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) return true;
    const char *reason = dlerror();
    error = "cannot load " + name + (reason ? std::string(" (") + reason + ")" : std::string());
    return false;
}

template <typename T>
bool symbol(void *handle, const std::string &library, const char *name, T &out, std::string &error) {
    out = reinterpret_cast<T>(dlsym(handle, name));
    if (out) return true;
    error = std::string("no ") + name + " in " + library;
    return false;
}

}  // namespace

VideoLibraries::Names VideoLibraries::defaultNames() {
    return Names{"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
                 "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                 "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
                 "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), "libyuv.so.0"};
}

bool VideoLibraries::load(const Names &names, VideoLibraries &out, std::string &error) {
    // Dependencies first, so that each library finds the ones it links against already loaded.
    void *avutil = nullptr, *swscale = nullptr, *avcodec = nullptr, *avformat = nullptr, *yuv = nullptr;
    if (!openLibrary(names.avutil, avutil, error) || !openLibrary(names.swscale, swscale, error) ||
        !openLibrary(names.avcodec, avcodec, error) || !openLibrary(names.avformat, avformat, error) ||
        !openLibrary(names.yuv, yuv, error))
        return false;
    // The variable names matter: the macro below pastes Lib onto the library given in the list, so
    // (avutil, av_malloc) looks up "av_malloc" through avutilLib and stores it in
    // loaded.av_malloc.
    const struct {
        void *handle;
        const std::string &file;
    } avformatLib{avformat, names.avformat}, avcodecLib{avcodec, names.avcodec}, avutilLib{avutil, names.avutil},
        swscaleLib{swscale, names.swscale}, yuvLib{yuv, names.yuv};
    // Filled apart from `out`, so a missing entry point leaves the caller's table as it was.
    VideoLibraries loaded;
#define VY_VIDEO_LOAD(library, name)                                                                                   \
    if (!symbol(library##Lib.handle, library##Lib.file, #name, loaded.name, error)) return false;
    VY_VIDEO_FUNCTIONS(VY_VIDEO_LOAD)
#undef VY_VIDEO_LOAD
#define VY_YUV_LOAD(name)                                                                                              \
    if (!symbol(yuvLib.handle, yuvLib.file, #name, loaded.name, error)) return false;
    VY_YUV_FUNCTIONS(VY_YUV_LOAD)
    VY_VIDEO_CONSTANTS(VY_YUV_LOAD)
#undef VY_YUV_LOAD
    out = loaded;
    return true;
}

namespace {

struct ProcessLibraries {
    std::mutex mutex;  // guards every member
    bool tried = false;
    bool ok = false;
    VideoLibraries::Names names = VideoLibraries::defaultNames();
    VideoLibraries libraries;
    std::string failure;
};

ProcessLibraries &processLibraries() {
    static ProcessLibraries process;
    return process;
}

}  // namespace

bool VideoLibraries::testUseNames(const Names &names) {
    ProcessLibraries &p = processLibraries();
    std::lock_guard lock(p.mutex);
    // A failed load counts too, since `tried` is set before the outcome is known.
    if (p.tried) return false;
    p.names = names;
    return true;
}

const VideoLibraries *VideoLibraries::get(std::string &error) {
    ProcessLibraries &p = processLibraries();
    // Held through the load, so threads arriving meanwhile wait for its result. The table is not
    // written after the first call, which lets callers read through the returned pointer without
    // this lock.
    std::lock_guard lock(p.mutex);
    if (!p.tried) {
        p.tried = true;
        p.ok = load(p.names, p.libraries, p.failure);
        // Damaged movies are reported through the clip's result, not by the library on stderr.
        if (p.ok) p.libraries.av_log_set_level(AV_LOG_FATAL);
    }
    if (p.ok) return &p.libraries;
    error = p.failure;
    return nullptr;
}
