// The wildcard copy.
#include "utilities/shipdesk.h"

#include <stdexcept>
#include <vector>

#include "catalog/dosdir.h"
#include "common/filecopy.h"
#include "pc/dos/dos.h"
#include "pc/dos/tool.h"
#include "utilities/tail.h"

namespace {

// The error handler of every failure: the screen that names the likely causes.
void COPYERR(const std::string& why)
{
    // Clears the screen first, so the Source and Destination lines shown so far go. The reason
    // itself goes only to the trace; the screen lists likely causes.
    dos::TOOLCLS();
    dos::TOOLBEEP();
    dos::TOOLPRINT("Copying Error!");
    dos::TOOLPRINT("");
    dos::TOOLPRINT("You have either entered an inappropriate commandline (Format should be");
    dos::TOOLPRINT("/drive:\\sourcedirectory\\wildcard  /drive:\\destinationdirectory\\wildcard");
    dos::TOOLPRINT("");
    dos::TOOLPRINT("Example: /C:\\tarnhome\\icons\\jf*.* /b:\\tiny\\");
    dos::TOOLPRINT("");
    dos::TOOLPRINT("or you are trying to copy files from a non-existant source directory or to a");
    dos::TOOLPRINT("none existant destination directory.  Alternately, there may be no room");
    dos::TOOLPRINT("on the destination subdirectory.  Please check.");
    dos::TRACE(why);
}

}  // namespace

// For "/C:\A\*.TXT /B:\T\" the source splits at its last "\" into C:\A and "*.TXT ", whose blank
// stays because the values are not trimmed.
ShipArgs SHIPARGS(std::string_view tail)
{
    const std::vector<std::string> v = TAILVALUES(tail, '/', 2);
    ShipArgs a;
    const size_t s = v[0].rfind('\\');
    a.SourceDir = s == std::string::npos ? "" : v[0].substr(0, s);
    a.Pattern = s == std::string::npos ? v[0] : v[0].substr(s + 1);
    const size_t d = v[1].rfind('\\');
    a.DestNamed = d != std::string::npos;
    a.DestDir = a.DestNamed ? v[1].substr(0, d) : "";
    return a;
}

void SHIPDESK(std::string_view tail)
{
    dos::TOOLCLS();
    // Drive and directory are noted before any work, for the return after the copies.
    const char startDrive = dosdir::GETDRIVE();
    const std::string startPath = dosdir::STARTPATH(startDrive, dosdir::GETDIR());
    try {
        const ShipArgs a = SHIPARGS(tail);
        dos::TOOLPRINT("Origination: " + a.SourceDir + "\\" + a.Pattern);
        dos::TOOLPRINT("");
        // The names first, then the copies: a copy into the source directory never adds a
        // name to the walk.
        std::vector<std::string> names;
        // FINDNEXT goes on with the search FINDFIRST began; an empty name ends it.
        for (std::string n = dosdir::FINDFIRST(a.SourceDir + "\\" + a.Pattern); !n.empty();
             n = dosdir::FINDNEXT())
            names.push_back(n);
        if (names.empty()) dos::TOOLPRINT("No Matches");
        // Thrown only when there is something to copy: a pattern without matches ends with "No
        // Matches" and no error screen, even if the destination is missing.
        if (!names.empty() && !a.DestNamed)
            throw std::runtime_error("the destination names no directory (no \"\\\")");
        for (const std::string& name : names) {
            const std::string from = a.SourceDir + "\\" + name;
            // Each copy keeps its source name, so a wildcard in the destination renames nothing.
            const std::string to = a.DestDir + "\\" + name;
            dos::TOOLPRINT("Source: " + from);
            dos::TOOLPRINT("Destination: " + to);
            COPYFILENOCHECK(from, to);
        }
        dosdir::SETDRIVE(std::string(1, startDrive));
        dos::CHDIR(startPath);
    } catch (const std::exception& e) {
        // A failed copy ends the run here; files copied before it stay at the destination.
        COPYERR(e.what());
    }
}
