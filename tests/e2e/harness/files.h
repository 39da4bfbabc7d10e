// Host files in tests: read whole, write whole.
#pragma once

#include <string>

namespace e2e {

// The whole file in binary ("" when it cannot be read).
std::string SLURP(const std::string& hostPath);
// Writes text as the whole file, creating its directories.
void SPIT(const std::string& hostPath, const std::string& text);

}  // namespace e2e
