#pragma once
// Pictures waiting to reach the device, uploaded a few per frame. A texture loads its picture on
// the main thread or the content loader thread, and the picture's pixels reach the device at its
// first draw; a content that is built while another one plays (or the system scenes a content
// loads at once) would upload every picture in the frame that first shows them. Each texture
// loaded is listed here instead, and every frame, once drawn, the oldest listed are uploaded up to
// a number of pixels or of milliseconds (always one), so a content waiting for its swap (while
// the scene before fades out, or the title menu still shows) has its pictures on the device before
// its first frame, and no frame carries more than about a screen's worth of them: a content of big
// pictures sends one a frame. A picture drawn before its turn is uploaded by that draw, as before;
// its turn then finds nothing to do.
//
// Owned by the resources module; the textures are listed by pointer and leave the list when they
// are unloaded or deleted (forget), never touched once gone.
//
// Threads: add and forget on any thread (a load or an unload runs under the resource-reload lock;
// a texture's deletion need not); uploadSome on the main thread, which holds the device. m_mutex
// guards the list and is held while a listed picture uploads, so that a texture forgotten on
// another thread waits for that upload to end before its picture goes. Lock order: the resource-
// reload lock, then m_mutex, then the device texture's own lock.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class KGraphic;
class VyTexture;

class VyUploadQueue {
public:
    VyUploadQueue() = default;
    VyUploadQueue(const VyUploadQueue &) = delete;
    VyUploadQueue &operator=(const VyUploadQueue &) = delete;
    // The textures still listed forget this queue.
    ~VyUploadQueue();

    // A texture has loaded its picture: it is listed once, at the end.
    void add(VyTexture *texture);
    // The texture's picture goes (unloaded, reloaded or deleted): it leaves the list.
    void forget(VyTexture *texture);
    // Main thread: uploads the pictures of the textures listed first that still have pixels to
    // send, until they make `pixels` pixels or the sending has taken `milliseconds` (always one
    // when there is one), and unlists them and those found already uploaded. Nothing while the
    // resource-reload lock is held by another thread (a load runs there): the next frame goes on.
    // Answers how many were uploaded.
    int uploadSome(int64_t pixels, double milliseconds);
    // How many textures are listed.
    size_t size();
    // Any thread, once a content built away from the main thread has listed its pictures: faults
    // in the heap the device's copies of the pictures listed will take, up to kFaultInLimit, so
    // that the frames sending them meet no fresh pages. That is room for the first copies; each
    // one sent lets the memory of the picture it came from go, where the next is made.
    void faultInRoom();
    static constexpr size_t kFaultInLimit = 32u << 20;  // two pictures of 2048 x 2048
    // About what the device's copy of a picture takes: its pixels, and a little more, as its
    // texture may have a row or column beyond the picture and the driver aligns it.
    static size_t copyBytes(KGraphic &picture);
    static constexpr size_t kCopySlack = 16 * 1024;

private:
    std::mutex m_mutex;
    std::vector<VyTexture *> m_textures;  // oldest first; observed
};
