#include "tests/outside/run.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace outside_test {

void SCRIPT(const std::string& dir, const std::string& name, const std::string& body)
{
    std::string path = dir + "/" + name;
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is made executable and run.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
}

std::string TOOLS(e2e::BbsHome& home)
{
    std::string dir = home.Root() + "/tools";
    struct stat st;
    // An existing directory counts as complete: its scripts are not written again.
    if (::stat(dir.c_str(), &st) != 0) {
        ::mkdir(dir.c_str(), 0755);
        SCRIPT(dir, "tell", "printf '[%s]\\n' \"$1\"");
        SCRIPT(dir, "code", "exit \"$1\"");
        SCRIPT(dir, "upcase", "tr a-z A-Z");
    }
    return dir;
}

Ran RUN(e2e::BbsHome& home, const std::string& prog, std::vector<std::string> args,
        std::vector<std::pair<std::string, std::string>> env)
{
    std::string path = std::string(BIN_DIR) + ":" + TOOLS(home) + ":" +
                       (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    env.insert(env.begin(), {"PATH", path});
    return e2e::RUNHEADLESS(home, prog, std::move(args), std::move(env));
}

Ran COMMAND(e2e::BbsHome& home, const std::string& line,
            std::vector<std::pair<std::string, std::string>> env)
{
    return RUN(home, "command", {"/C", line}, std::move(env));
}

}  // namespace outside_test
