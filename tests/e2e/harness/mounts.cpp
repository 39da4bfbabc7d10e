// A read-only bind mount in a mount namespace of the test process's own.
#include "tests/e2e/harness/harness.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace e2e {

namespace {

// The test process's own mount namespace, made once, in which mounts go nowhere else.
std::string privateMounts()
{
    static const std::string why = [] {
        if (unshare(CLONE_NEWNS) != 0)
            return std::string("no mount namespace of its own (unshare: ") + std::strerror(errno) +
                   "); a read-only bind mount needs root";
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mounts cannot be made private: ") + std::strerror(errno);
        return std::string();
    }();
    return why;
}

}  // namespace

ReadOnlyBind::ReadOnlyBind(const std::string& hostDir, const std::string& mountPoint)
{
    Why = privateMounts();
    if (!Why.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(mountPoint, ec);
    if (mount(hostDir.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        Why = "bind mount of " + hostDir + ": " + std::strerror(errno);
        return;
    }
    point_ = mountPoint;
    if (mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        Why = "read-only remount of " + mountPoint + ": " + std::strerror(errno);
}

ReadOnlyBind::~ReadOnlyBind()
{
    if (!point_.empty()) umount2(point_.c_str(), MNT_DETACH);
}

}  // namespace e2e
