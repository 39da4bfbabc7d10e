// The error exit and the program's one error handler.
#include "door/errexit.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "door/config.h"
#include "door/hostfile.h"
#include "pc/dos/dos.h"
#include "session/session.h"

namespace {

// The error's own text goes to standard error for the sysop's records, unless standard error
// is a terminal (where it would spoil the console screen).
void NOTE(const char* what)
{
    if (::isatty(2)) return;
    std::fprintf(stderr, "tarn2dor: %s\n", what);
}

}  // namespace

std::string ERRORLOGLINE(int code, std::string_view device, std::string_view date,
                         std::string_view time)
{
    std::string c = code < 0 ? std::to_string(code) : " " + std::to_string(code);
    return "Error " + c + " in device: " + std::string(device) + " on " + std::string(date) +
           "::" + std::string(time);
}

void ERREXIT()
{
    try {
        bool home = GOHOME();
        if (home && !DoorConfig.ErrorLogPath.empty()) {
            const dos::DosError& e = dos::LASTERROR();
            APPENDLINE(DoorConfig.ErrorLogPath,
                       ERRORLOGLINE(e.Code & 0xFF, e.Device, dos::DATESTR(), dos::TIMESTR()));
        }
    } catch (...) {
        // The log line is lost; the return to the BBS still follows.
    }
    RETURNTOBBS();
}

void GUARDED(void (*body)())
{
    try {
        body();
        return;
    } catch (const dos::DosFault& f) {
        NOTE(f.what());
    } catch (const std::exception& e) {
        NOTE(e.what());
    } catch (...) {
        NOTE("unknown error");
    }
    ERREXIT();
}
