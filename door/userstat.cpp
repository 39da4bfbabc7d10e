// The statistics screen (the main menu's Y): the sysop's bbsstat art with the session's values
// at fixed places, until a key.
#include <cstdint>
#include <string>
#include <string_view>

#include "door/hooks.h"
#include "door/screens.h"
#include "session/keys.h"
#include "session/session.h"
#include "session/values.h"

namespace {

// One value at its place, cut to its field so that it never runs into the next field or
// wraps into the next row.
struct Field {
    int Row, Col, Width;
};

// The right-hand fields run to column 79, the left-hand ones to column 39.
constexpr Field BbsTitle{2, 39, 41};
constexpr Field Connect{11, 50, 30};
constexpr Field Name{8, 50, 30};
constexpr Field City{9, 54, 20};
constexpr Field Phone{10, 51, 29};
constexpr Field KUp{12, 62, 18};
constexpr Field KDown{13, 64, 16};
constexpr Field Left{14, 61, 19};
constexpr Field KAllowed{15, 62, 18};
constexpr Field KDay{16, 57, 23};
constexpr Field PortSpeed{11, 20, 20};
constexpr Field BbsName{8, 15, 25};
constexpr Field Sysop{9, 14, 26};
constexpr Field Port{10, 13, 27};

void put(const Field& f, std::string_view text)
{
    LOCATEPRINT(f.Row, f.Col, text.substr(0, static_cast<size_t>(f.Width)));
}

void put(const Field& f, int64_t n) { put(f, std::to_string(n)); }

}  // namespace

void USERSTAT()
{
    CLEARSCREEN();
    SENDSCREEN("bbsstat");
    put(BbsTitle, Session.BbsName);
    STATUSBAR(2);
    LOCATEXY(Connect.Row, Connect.Col);
    ANSIPRINT("\x1b[0;1;47m");

    put(Connect, STRNUM(Session.ConnectBaud));
    put(Name, Session.UserName);
    put(City, Session.City);
    put(Phone, Session.HomePhone);
    put(KUp, Session.KUploaded);
    put(KDown, Session.KDownloaded);
    TIMECHECK();
    put(Left, Session.MinutesLeft);
    put(KAllowed, static_cast<int64_t>(Session.KDailyLimit) - Session.KToday);
    put(KDay, Session.KToday);
    put(PortSpeed, STRNUM(Session.PortRate));
    put(BbsName, Session.BbsName);
    put(Sysop, Session.SysopName);
    put(Port, Session.ComPort);

    // Any key of either side ends the screen (the sysop's switch of the status page too);
    // the time limit and the carrier apply while it waits, the prompts' idle limit does not.
    LOCATEXY(20, 32);
    KEYWAIT();
}
