// The error exit and the program's one error handler.
#include "door/errexit.h"

#include <exception>

#include "door/config.h"
#include "pc/dos/dos.h"
#include "session/session.h"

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
        // The log line is written even when the home cannot be made current: a log named by
        // a full path still gets it. It names the last critical device error, not the call
        // that failed.
        GOHOME();
        if (!DoorConfig.ErrorLogPath.empty()) {
            const dos::DosError& e = dos::LASTCRITICAL();
            dos::APPENDLINE(DoorConfig.ErrorLogPath,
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
        dos::TRACE(f.what());
    } catch (const std::exception& e) {
        dos::TRACE(e.what());
    } catch (...) {
        dos::TRACE("unknown error");
    }
    ERREXIT();
}
