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

void ERRORLOG(int code, std::string_view device)
{
    if (DoorConfig.ErrorLogPath.empty()) return;
    try {
        dos::APPENDLINE(DoorConfig.ErrorLogPath,
                        ERRORLOGLINE(code & 0xFF, device, dos::DATESTR(), dos::TIMESTR()));
    } catch (...) {
        // The log line is lost.
    }
}

void ERREXIT(int code, std::string_view device)
{
    std::string dev(device);
    // A critical device error names the device that failed the session, whatever call came
    // after it; without one, the DOS error of the call that failed.
    const dos::DosError& critical = dos::LASTCRITICAL();
    if (!critical.Device.empty()) {
        code = critical.Code;
        dev = critical.Device;
    }
    // The log line is written even when the home cannot be made current: a log named by a
    // full path still gets it.
    try {
        GOHOME();
    } catch (...) {
        // The current directory stays where it was.
    }
    ERRORLOG(code, dev);
    RETURNTOBBS();
}

void GUARDED(void (*body)())
{
    try {
        body();
        return;
    } catch (const dos::DosFault& f) {
        dos::TRACE(f.what());
        ERREXIT(f.Code, f.Device);
    } catch (const std::exception& e) {
        dos::TRACE(e.what());
    } catch (...) {
        dos::TRACE("unknown error");
    }
    ERREXIT();
}
