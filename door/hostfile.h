// Host-level file helpers for the files that nodes share: an exclusive OS lock on a lock file
// that is never renamed or deleted, the one-rename replacement of a rewritten file, and the
// append of one whole line per write.
#pragma once

#include <string>
#include <string_view>

// An exclusive flock on a lock file (a DOS path, created when missing). The descriptor is
// close-on-exec, so no child or chained program holds it.
class SharedLock {
public:
    SharedLock() = default;
    ~SharedLock();
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

    // Waits for the lock. Throws DosFault when the lock file cannot be created.
    void Take(std::string_view dospath);
    // Takes the lock when nobody holds it; false when another holder has it. Throws DosFault
    // when the lock file cannot be created.
    bool TryTake(std::string_view dospath);
    bool Held() const { return fd_ >= 0; }
    void Release();

private:
    int OpenFile(std::string_view dospath);
    int fd_ = -1;
};

// Makes from replace to in one rename (to need not be missing). Throws DosFault on failure.
void REPLACEFILE(std::string_view from, std::string_view to);

// Pushes a file's written bytes to the disk (file number n of the DOS layer).
void SYNCFILE(int n);

// Appends text + CR LF to the file (created when missing) in one write, under an exclusive
// lock on the file itself. False when the file cannot be opened or written.
bool APPENDLINE(std::string_view dospath, std::string_view text);
