// Session record and module-level state; first stubs of the session routines.
#include "session/session.h"

#include <cstdlib>

DoorSession Session;

int16_t UartIrq = 0;
int16_t UartBase = 0;
std::string LoginTime;
int16_t WarnState = 0;
int32_t LastKeyTime = 0;
int16_t MoreStyle = 0;
int16_t NonStop = 0;
int16_t StopReq = 0;
int16_t RedisplayReq = 0;
int16_t ClockShown = 0;
int16_t ChatActive = 0;
int16_t SessionOpen = 0;
std::string TimeUpText;
std::string WarningText;
std::string ClearScreenSeq;
std::string ClockText;
int SessionCfgFile = 0;

void CONFIGERROR(std::string_view) { std::exit(0); }
void READDOORCFG(std::string_view) {}
void OPENDOOR() {}
int16_t READDOORSYS() { return 1; }
int16_t NOACCESS(std::string_view) { return 1; }
int32_t NOWSECONDS() { return 0; }
int64_t NOWSECONDS64() { return 0; }
void MONTHTABLE() {}
int64_t CLOCKSECONDS(int, int, int, int, int, int) { return 0; }

void CONPRINT(std::string_view) {}
void PRINTLINE(std::string_view, int, int) {}
void ANSIPRINT(std::string_view) {}
void NEWLINES(int) {}
void BACKSPACES(int) {}
void CLEARSCREEN() {}
void LOCATEXY(int, int) {}
void LOCATEPRINT(int, int, std::string_view) {}
void CLEAREOL() {}
void LOCALFLAGREF(int16_t*) {}

void RETURNTOBBS() { std::exit(0); }
void CARRIERLOST() { std::exit(0); }
void CARRIEREXIT() { std::exit(0); }
void BREAKOFF() {}
bool SETTAIL(std::string_view) { return false; }
const std::string& CURRENTTAIL() { static std::string t; return t; }
void HANDOVER(std::string_view) { std::exit(0); }
void FAULTEXIT(std::string_view) { std::exit(0); }
void CLOSEEVERYTHING() {}
bool LINEHUNGUP() { return false; }

void STATUSBAR(int) {}
void STATUSLINES(int, std::string& a, std::string& b) { a.clear(); b.clear(); }
void WAITSECS(int) {}
