#pragma once
// One running copy per game and user. The first copy holds an exclusive lock on a file in the
// application-data folder (the kernel drops it when the process ends, however it ends) and listens
// for requests to come to the front; a later copy that finds the lock taken sends that request.

class OsInstance {
public:
    // `name` identifies the game (it becomes the lock file's name, characters outside
    // [A-Za-z0-9._-] replaced). Returns true when another live process holds the lock: it has been
    // asked to come to the front and the caller should end. Returns false when this process now
    // holds the lock (or when no lock could be made at all: then nothing stops a second copy).
    // `folder` null means the application-data folder ($XDG_DATA_HOME, else ~/.local/share).
    static bool activateRunning(const char *name, const char *folder = nullptr);

    // True once for each request to come to the front that arrived since the last call.
    static bool takeActivationRequest();

    // Drops this process's lock (the tests use it; a game keeps the lock until it ends).
    static void release();

    // The lock file in use, empty when none is held.
    static const char *lockPath();
};
