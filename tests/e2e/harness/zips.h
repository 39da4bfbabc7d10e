// ZIP archives made by tests, with libzip.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct ZipMember {
    std::string Name;  // a name ending in "/" is a directory entry
    std::string Data;
    bool Deflate = false;  // stored otherwise
};

// Writes the archive at hostPath (replacing it), with an archive comment when given.
// Failures are test failures.
void MAKEZIP(const std::string& hostPath, const std::vector<ZipMember>& members,
             const std::string& comment = "");

}  // namespace e2e
