#pragma once
// Pictures waiting to reach the device, uploaded a few per frame. A texture loads its picture on
// the main thread or the content loader thread, and the picture's pixels reach the device at its
// first draw; a content that is built while another one plays (or the system scenes a content
// loads at once) would upload every picture in the frame that first shows them. Each texture
// loaded is listed here instead, and every frame, once drawn, the oldest few listed are uploaded,
// so a content waiting for its swap (while the scene before fades out) has its pictures on the
// device before its first frame. A picture drawn before its turn is uploaded by that draw, as
// before; its turn then finds nothing to do.
//
// Owned by the resources module; the textures are listed by pointer and leave the list when they
// are unloaded or deleted (forget), never touched once gone.
//
// Threads: add and forget on any thread (a load or an unload runs under the resource-reload lock;
// a texture's deletion need not); uploadSome on the main thread, which holds the device. m_mutex
// guards the list and is held while a listed picture uploads, so that a texture forgotten on
// another thread waits for that upload to end before its picture goes. Lock order: the resource-
// reload lock, then m_mutex, then the device texture's own lock.

#include <mutex>
#include <vector>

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
    // Main thread: uploads the pictures of the first count textures listed that still have pixels
    // to send, and unlists them and those found already uploaded. Nothing while the resource-
    // reload lock is held by another thread (a load runs there): the next frame goes on. Answers
    // how many were uploaded.
    int uploadSome(int count);
    // How many textures are listed.
    size_t size();

private:
    std::mutex m_mutex;
    std::vector<VyTexture *> m_textures;  // oldest first; observed
};
