/*
 * Reads and writes whole host files for tests, and prepares the surroundings of a test that runs
 * the DOS layer within its own process. Such a test takes a root from TEMPHOME and passes the
 * directories below it as drives to STARTINPROCESS. The drives travel as environment variables,
 * which belong to the whole process, so each start first clears those of the one before.
 */
#include "tests/e2e/harness/files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/keys.h"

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

// "a\r\nb" gives "a" and "b<no CR LF>", "a\r\n" gives just "a", and an empty text gives no lines.
// A lone LF stays inside its line.
std::vector<std::string> CRLFLINES(const std::string& text)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (from < text.size()) {
        size_t e = text.find("\r\n", from);
        if (e == std::string::npos) {
            out.push_back(text.substr(from) + "<no CR LF>");
            break;
        }
        out.push_back(text.substr(from, e - from));
        from = e + 2;
    }
    return out;
}

std::string GUIDESCRIPT(const std::string& guidePath,
                        const std::vector<std::pair<std::string, std::string>>& paths,
                        std::string_view name)
{
    const std::string guide = SLURP(guidePath);
    std::string script;
    // The 8 is the length of the opening fence with its line feed.
    for (size_t from = guide.find("```bash\n"); from != std::string::npos;
         from = guide.find("```bash\n", from + 8)) {
        const size_t to = guide.find("```\n", from + 8);
        if (to == std::string::npos) break;
        const std::string block = guide.substr(from + 8, to - from - 8);
        // Without a line feed find returns npos, and adding 1 wraps it to 0, which the test below
        // takes as no second line.
        const size_t second = block.find('\n') + 1;
        const std::string head = "# " + std::string(name);
        if (second == 0 || block.compare(second, head.size(), head) != 0) continue;
        // The character after the name keeps "door-node" from matching "door-node2"; a name that
        // ends the block is not accepted either.
        const char after = second + head.size() < block.size() ? block[second + head.size()] : '\n';
        if (after == ' ' || after == ':') {
            script = block;
            break;
        }
    }
    if (script.empty()) return "";
    for (const auto& [example, real] : paths) {
        // The search resumes behind the inserted text, so a real path that contains its example is
        // not replaced again without end.
        for (size_t at = script.find(example); at != std::string::npos;
             at = script.find(example, at + real.size()))
            script.replace(at, example.size(), real);
    }
    return script;
}

std::string TEMPHOME(const std::string& prefix)
{
    std::string tmpl = "/tmp/" + prefix + "XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) {
        // The failure is recorded but the test goes on, with a path that was not created.
        ADD_FAILURE() << "mkdtemp " << tmpl;
        return tmpl;
    }
    const std::string root = std::filesystem::canonical(tmpl).string();
    std::filesystem::create_directories(root + "/c/DOOR");
    std::filesystem::create_directories(root + "/c/TEMP/1");
    return root;
}

void STARTINPROCESS(const std::vector<std::pair<char, std::string>>& drives, const char* prog)
{
    // Clears all 26 letters, so a drive from an earlier test does not stay mounted.
    for (char l = 'A'; l <= 'Z'; ++l) {
        ::unsetenv((std::string("PC_DRIVE_") + l).c_str());
        ::unsetenv((std::string("PC_CWD_") + l).c_str());
    }
    for (const auto& [letter, dir] : drives)
        ::setenv((std::string("PC_DRIVE_") + letter).c_str(), dir.c_str(), 1);
    ::setenv("PC_CURDRIVE", "C", 1);
    ::setenv("PC_CWD_C", "\\DOOR", 1);
    ::setenv("PC_CONSOLE", "none", 1);
    ::setenv("PC_CLOCK_SCALE", "100", 1);
    ::unsetenv("PC_CLOCK_START");
    ::unsetenv("PC_COM1");
    ::unsetenv("PC_LINE_FD");
    // argv needs writable characters, hence the copy, which lives only until this function
    // returns.
    std::string name(prog);
    char* argv[] = {name.data(), nullptr};
    dos::STARTUP(1, argv);
    bios::RESETSCREEN();
    KEYSRESET();
}

}  // namespace e2e
