// Shared set-up of the libFuzzer targets: a private drive C on a temporary host directory,
// a headless console, and the input cut into lines as the programs' readers cut them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Mounts drive C on a fresh temporary directory (once per process; removed at exit), with
// no console and the DOS layer started. Returns the host directory.
const std::string& HOME();

// Writes the bytes to C:\<name> (a plain DOS name) and returns its DOS path.
std::string WRITE(std::string_view name, const uint8_t* data, size_t size);

// The input as a string.
std::string_view TEXT(const uint8_t* data, size_t size);

// The input's lines: split at LF, one CR before it dropped, as LINEINPUT splits them (a ^Z
// inside is kept: the pure parsers get every byte).
std::vector<std::string> LINES(const uint8_t* data, size_t size);

// Aborts with the message when cond is false: a property the target checks.
void CHECK(bool cond, const char* what);

}  // namespace fuzz
