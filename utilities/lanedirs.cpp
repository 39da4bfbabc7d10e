// Making the node directories.
#include "utilities/lanedirs.h"

#include <cmath>
#include <stdexcept>

#include "common/doorconfig.h"
#include "pc/dos/dos.h"
#include "pc/dos/tool.h"

namespace {

// Carries a reason from the helpers up to LANEDIRS, which prints and traces it. It does not derive
// from std::exception, so it needs its own catch. Why has no full stop at its end, since LANEDIRS
// adds one.
struct Stop {
    std::string Why;
};

std::vector<std::string> readLines(const std::string& path)
{
    // Tested before the open so that the sysop reads which path is wrong.
    if (!dos::EXISTS(path)) throw Stop{"cannot find the door configuration " + path};
    int f = dos::FREEFILE();
    dos::OPEN(f, path, dos::OpenMode::Input);
    std::vector<std::string> lines;
    std::string line;
    while (dos::LINEINPUT(f, line)) lines.push_back(line);
    dos::CLOSE(f);
    return lines;
}

void makeDir(const std::string& dir)
{
    // A directory that is already there counts as done, so a second run with a higher number only
    // adds the missing ones.
    if (dos::ISDIR(dir)) return;
    if (dos::EXISTS(dir))
        throw Stop{dir + " is a file, not a directory: remove it or change slot 5"};
    if (!dos::MKDIR(dir)) {
        // The code is read straight after the failed MKDIR, before another DOS call can replace
        // it.
        const int code = dos::LASTERROR().Code;
        throw Stop{"cannot make " + dir +
                   (code == dos::ErrPathNotFound ? " (its parent directory is missing)"
                                                 : " (DOS error " + std::to_string(code) + ")")};
    }
}

// Asks until the answer is a number of nodes from 1 to MaxNodes (its fraction dropped);
// nullopt for an empty answer (or the end of the input).
std::optional<double> askNodes()
{
    for (;;) {
        std::string answer = dos::TOOLASK("How many nodes do you have running on TARN2? ");
        // Only blanks count as empty here; this is the sysop's way out of the loop.
        if (answer.find_first_not_of(' ') == std::string::npos) return std::nullopt;
        std::optional<double> n = NODEANSWER(answer);
        // Text that is no number gets the question again, without a message.
        if (!n) continue;
        // Catches 0 and fractions such as 0.5, which would drop to 0 nodes. Negative answers get
        // the range message below.
        if (*n >= 0 && *n < 1) {
            dos::TOOLBEEP();
            dos::TOOLCOLOR(12);
            dos::TOOLPRINT("You must specify at least 1 node for me to work correctly.");
            dos::TOOLCOLOR(7);
            continue;
        }
        // The bound is MaxNodes + 1 because the fraction is dropped later: 999.5 passes as 999,
        // 1000 does not.
        if (*n < 0 || *n >= MaxNodes + 1) {
            dos::TOOLPRINT("Please give a number of nodes from 1 to " + std::to_string(MaxNodes) +
                           ".");
            continue;
        }
        return n;
    }
}

}  // namespace

// The scan only checks the form; LEADVALUE then converts the same text. " +2.5 " passes, while
// "1e3", "1.2.3" and "--2" do not.
std::optional<double> NODEANSWER(std::string_view answer)
{
    size_t i = 0;
    while (i < answer.size() && answer[i] == ' ') ++i;
    if (i < answer.size() && (answer[i] == '+' || answer[i] == '-')) ++i;
    bool digits = false, dot = false;
    for (; i < answer.size() && answer[i] != ' '; ++i) {
        if (answer[i] >= '0' && answer[i] <= '9')
            digits = true;
        else if (answer[i] == '.' && !dot)
            dot = true;
        else
            return std::nullopt;
    }
    while (i < answer.size() && answer[i] == ' ') ++i;
    // Refuses a sign or dot without a digit, and anything after the closing blanks, as in "3 4".
    if (!digits || i < answer.size()) return std::nullopt;
    return LEADVALUE(answer);
}

std::optional<std::string> NODEDIRSPEC(const std::vector<std::string>& lines)
{
    // The slots are counted here so that a configuration that is too short can be told from one
    // whose slot 5 is empty. A line whose value starts with ";" takes no slot, but an empty line
    // does.
    int slots = 0;
    for (const std::string& l : lines) {
        std::string v = CONFIGVALUE(l);
        if (v.empty() || v[0] != ';') ++slots;
    }
    if (slots < 5) return std::nullopt;
    return PARSEDOORCONFIG(lines).TempDirSpec;
}

std::vector<std::string> NODEDIRS(std::string_view spec, double n)
{
    std::vector<std::string> dirs;
    // Node 0 gets a directory too, so n = 3.7 gives four: 0, 1, 2 and 3. The MaxNodes test bounds
    // the list for a caller that has not checked n.
    for (int node = 0; node <= n && node <= MaxNodes; ++node)
        dirs.push_back(NODEDIRFOR(spec, node));
    return dirs;
}

void LANEDIRS(std::string_view tail)
{
    dos::TOOLCLS();
    if (tail.empty()) {
        dos::TOOLBEEP();
        dos::TOOLCOLOR(12);
        dos::TOOLPRINT("You must specify your tarn2dor.cfg file to read to find your");
        dos::TOOLPRINT("temporary subdirectory specification so I can make your node-aware");
        dos::TOOLPRINT("temporary subdirectories.");
        dos::TOOLPRINT("");
        dos::TOOLPRINT("Please start me with a commandline argument as follows, e.g.,");
        dos::TOOLPRINT("lanedirs c:\\tarnhome\\tarn2dor.cfg");
        dos::TOOLPRINT("");
        dos::TOOLPRINT("Thanks!");
        dos::TOOLCOLOR(7);
        return;
    }
    // Asked before the configuration is read, so a wrong path shows up only after the answer.
    const std::optional<double> n = askNodes();
    if (!n) {
        dos::TOOLPRINT("No number of nodes given: nothing made.");
        return;
    }
    try {
        // The whole tail is the path, blanks included.
        const std::string path(tail);
        const std::optional<std::string> spec = NODEDIRSPEC(readLines(path));
        if (!spec) throw Stop{path + " holds fewer than five values: no slot 5"};
        // Checked before the first directory is made, so a bad slot 5 leaves the disk untouched.
        if (spec->find('\\') == std::string::npos)
            throw Stop{"slot 5 (" + *spec + ") holds no \"\\\""};
        // The first failure throws and ends the loop; directories made before it stay.
        for (const std::string& dir : NODEDIRS(*spec, *n)) makeDir(dir);
        dos::TOOLPRINT(
            "All done.  Your temporary subdirectories for each node are now made.  Thanks!");
    } catch (const Stop& s) {
        dos::TOOLPRINT("LANEDIRS: " + s.Why + ".");
        dos::TRACE(s.Why);
    } catch (const std::exception& e) {
        // Takes whatever else is thrown as a std::exception, so that it too ends in a message and
        // a trace.
        dos::TOOLPRINT("LANEDIRS: " + std::string(e.what()) + ".");
        dos::TRACE(e.what());
    }
}
