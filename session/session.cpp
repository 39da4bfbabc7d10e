// The session record and the session layer's module-level state.
#include "session/session.h"

// Gives the shared session record and the layer's flags their storage; the starting values mean no
// session open, no warning armed, no configuration file held.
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
