#include "tests/e2e/harness/files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

std::string SLURP(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void SPIT(const std::string& hostPath, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
    std::ofstream(hostPath, std::ios::binary) << text;
}

}  // namespace e2e
