#pragma once
// Pictures decoded ahead of their load. When a scene switch starts, the content names the
// textures the next scene will load; a worker thread reads and decodes their files while the old
// scene fades out (no GPU work: the pixels stay in the picture), and the texture's load on the
// main thread takes the decoded picture and only uploads it. A texture the worker has not reached
// yet is taken off its list and loaded the usual way; one it is decoding is waited for.
//
// Owned by the resources module, one per engine. The textures are only keys: the worker reads
// the file paths copied at start and never touches a texture, so a texture may go at any time.
// Decoded pictures belong to this object until taken; finish deletes the ones nobody took.
//
// Threads: start, finish and the destructor on the main thread; take on any thread (a texture
// loads on the main thread or the content loader thread, under the resource reload lock; the
// worker never takes that lock). m_mutex guards the entries and the stop flag; the worker holds
// it only between pictures, never while it reads or decodes.

#include <condition_variable>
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

    // True when the texture was on the list: picture is then its decoded picture, still to be
    // uploaded, or null when its file did not decode (the decoder logged why). False when it was
    // not on the list, was taken before, or the worker had not reached it (the caller loads it).
    bool take(const VyTexture *texture, std::unique_ptr<KGraphic> &picture);

    // Waits until the worker has been through its list (tests, and a caller that wants the
    // pictures in before it goes on).
    void wait();

    // The worker stops after the picture in hand (a worker decoding one is not waited for), and
    // every picture nobody took is deleted.
    void finish();

private:
    enum class State { kQueued, kDecoding, kDecoded, kTaken };
    struct Entry {
        const VyTexture *texture = nullptr;
        std::string path;  // resolved in the data folder
        State state = State::kQueued;
        std::unique_ptr<KGraphic> picture;
    };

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
