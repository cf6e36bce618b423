#pragma once
// Pictures decoded ahead of their load. When a scene switch starts, the content names the
// textures the next scene will load; a worker thread reads and decodes their files while the old
// scene fades out and fills each picture's device texture (its copy in memory: no GPU work), the
// main thread sends a few of the pictures ready to the device after each frame's drawing
// (uploadSome), and the texture's load takes its picture as it is. A texture the worker has not
// reached yet is taken off its list and loaded the usual way; one it is decoding is waited for.
//
// Owned by the resources module, one per engine. The textures are only keys: the worker reads
// the file paths copied at start and never touches a texture, so a texture may go at any time.
// Decoded pictures belong to this object until taken; finish deletes the ones nobody took.
//
// A content built on the loader thread has no scene fading out before its first one: it decodes
// that scene's pictures itself at the end of its build (decodeNow, on the loader thread) and
// hands them over when the scene opens (adopt), after which they are taken like the worker's.
//
// Threads: start, adopt, uploadSome, finish and the destructor on the main thread; take on any
// thread (a texture loads on the main thread or the content loader thread, under the resource
// reload lock; the worker never takes that lock); decodeNow on any thread (it touches no
// decode-ahead). m_mutex guards the entries and the stop flag; the worker holds it only between
// pictures, never while it reads or decodes; uploadSome holds it while it sends a picture, so a
// take of that picture waits for the upload to end.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/system/KThread.h"

class KGraphic;
class VyTexture;

class VyDecodeAhead {
public:
    VyDecodeAhead();
    VyDecodeAhead(const VyDecodeAhead &) = delete;
    VyDecodeAhead &operator=(const VyDecodeAhead &) = delete;
    // Stops the worker after the picture in hand, waits for it and deletes what nobody took.
    ~VyDecodeAhead();

    // Drops what an earlier start left, then decodes the pictures of these textures (their files
    // in the data folder), in this order, on a new worker. A texture named twice is decoded once.
    void start(const std::vector<VyTexture *> &textures);

    // A picture decoded by decodeNow: the texture it is for (a key only) and its picture, null
    // when the file did not decode (the decoder logged why).
    struct Decoded {
        const VyTexture *texture = nullptr;
        std::unique_ptr<KGraphic> picture;
    };
    // Decodes the pictures of these textures on the calling thread, in this order, a texture
    // named twice once, and fills their device textures (no GPU work: the device gets them at
    // uploadSome or at their first draw).
    static std::vector<Decoded> decodeNow(const std::vector<VyTexture *> &textures);
    // Drops what an earlier start left and offers these pictures to the textures' loads, as if
    // the worker had decoded them.
    void adopt(std::vector<Decoded> pictures);

    // True when the texture was on the list: picture is then its picture, loaded (on the device
    // or still waiting to be sent), or null when its file did not load (the loader logged why).
    // False when it was not on the list, was taken before, or the worker had not reached it (the
    // caller loads it).
    bool take(const VyTexture *texture, std::unique_ptr<KGraphic> &picture);

    // Main thread, once a frame is drawn: sends pictures decoded and not taken yet to the device,
    // in list order, until about `pixels` pixels are sent or the sending took `milliseconds`
    // (always one when there is one: a VyUploadBudget), so that the frame that takes them finds
    // them there. Nothing while the worker runs: once through its list it faults in the room the
    // device's copies will take, where blocks of their sizes go (up to kFaultInLimit), so that the
    // frames sending them meet no fresh pages. Answers how many it sent.
    int uploadSome(int64_t pixels, double milliseconds);

    // Waits until the worker has been through its list (tests, and a caller that wants the
    // pictures in before it goes on).
    void wait();

    // The worker stops after the picture in hand (a worker decoding one is not waited for), and
    // every picture nobody took is deleted.
    void finish();

    // Above this the heap's free top would pass the allocator's trim threshold and go back to the
    // system.
    static constexpr size_t kFaultInLimit = 32u << 20;

private:
    enum class State { kQueued, kDecoding, kDecoded, kTaken };
    struct Entry {
        const VyTexture *texture = nullptr;
        std::string path;  // resolved in the data folder
        State state = State::kQueued;
        std::unique_ptr<KGraphic> picture;
    };

    // The textures with a file, once each, their paths resolved in the data folder.
    static std::vector<Entry> entriesOf(const std::vector<VyTexture *> &textures);
    // Reads and decodes one file and fills its device texture; null when it does not load.
    static std::unique_ptr<KGraphic> decodeFile(const std::string &path);
    static void workerMain(void *user, void *argument);
    void run();
    // Ends the worker (finish, then waits for the thread).
    void stopWorker();

    std::mutex m_mutex;
    std::condition_variable m_changed;  // an entry's state changed, or the worker ended
    std::vector<Entry> m_entries;       // fixed while a worker runs; only states change
    bool m_stop = false;
    bool m_running = false;
    std::unique_ptr<KThread, KThread::Joiner> m_worker;
};
