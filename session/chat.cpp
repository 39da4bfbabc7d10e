// The sysop page and the sysop chat.
#include "session/chat.h"

#include <algorithm>
#include <string_view>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/serial/serial.h"
#include "session/session.h"

int16_t ChatWrapCol = 76;
int16_t ChatCol = 0;
std::string ChatWord;
int16_t ChatWordOn = 0;

namespace {

constexpr const char* Green = "\x1b[0;1;32m";
constexpr const char* White = "\x1b[0;1;37m";
constexpr const char* Cyan = "\x1b[0;1;36m";
constexpr const char* Yellow = "\x1b[0;1;33m";

constexpr int PageTurns = 30;
constexpr int CtrlK = 11;
constexpr int CtrlX = 24;
// The two-tone call: 15 times 523 Hz and 659 Hz, one timer tick (1/18.2 s) each.
constexpr int CallRepeats = 15;
constexpr int LowHertz = 523;
constexpr int HighHertz = 659;
constexpr int TickMs = 55;

bool isRemote() { return Session.LocalMode == 0; }

// Output for the sysop's screen alone.
void localOnly(std::string_view text)
{
    int16_t saved = Session.LocalMode;
    Session.LocalMode = 1;
    CONPRINT(text);
    Session.LocalMode = saved;
}

// A remote caller who hung up ends the session here (CARRIERLOST), not at the next send.
void lineAlive()
{
    if (isRemote() && PortIsOpen == 1) CARRIERCHECK();
}

// The pause after a page turn's dot: one second of the limits' clock (as every pause, so a
// change of the clock does not stretch it), in short sleeps that keep an eye on the line.
void pagePause()
{
    const int64_t end = static_cast<int64_t>(LIMITSECONDS()) + 1;
    do {
        lineAlive();
        dos::SLEEPMS(std::clamp(MSUNTIL(end), 1, 20));
    } while (LIMITSECONDS() < end);
}

// The two-tone call on the speaker, about 1.6 seconds.
void pageCall()
{
    for (int i = 0; i < CallRepeats; ++i) {
        bios::TONE(LowHertz, TickMs);
        lineAlive();
        bios::TONE(HighHertz, TickMs);
        lineAlive();
    }
}

// The characters the chat shows: backspace, Enter and everything from the blank up.
bool chatTable(int k) { return k == 8 || k == 13 || (k >= 32 && k <= 255); }

bool endsChat(int k) { return k == 27 || k == CtrlX; }

// One line end at whatever column: the line starts afresh and no word is followed.
void chatLineEnd()
{
    CONPRINT("\r\n");
    ChatCol = 0;
    ChatWordOn = 0;
    ChatWord.clear();
    MOREPROMPT();
}

// Until Escape or Ctrl-X from either side. Each side's waiting input is taken in turn, and
// a local key that comes while the caller is sending is served before the caller's next byte,
// so the sysop can always end the chat. With nothing typed the loop sleeps.
void chatLoop()
{
    for (;;) {
        CLOCKTICK();
        bool typed = false;
        if (KEYPRESSED() != 0) {
            typed = true;
            ANSIPRINT(Green);
            while (KEYPRESSED() != 0) {
                int k = SYSOPKEY();
                if (endsChat(k)) return;
                if (chatTable(k)) CHATCHAR(k);
            }
        }
        if (isRemote() && COMINEMPTY() == 0) {
            typed = true;
            ANSIPRINT(White);
            while (COMINEMPTY() == 0 && KEYPRESSED() == 0) {
                int c = COMGETCHAR();
                if (endsChat(c)) return;
                if (c == 127) c = 8;
                if (chatTable(c)) CHATCHAR(c);
            }
        }
        if (!typed) EMPTYPOLL();
    }
}

}  // namespace

void PAGESYSOP()
{
    const std::string& crlf = Session.CrLf;
    NEWLINES(1);
    if (Session.AnsiOn == 1)
        localOnly(std::string(White) + Session.SysopName +
                  "\x1b[1;33;40m, Press [\x1b[31mCtrl F10\x1b[33m] To Answer Page" + crlf);
    else
        localOnly(Session.SysopName + ", Press [Ctrl F10] To Answer Page" + crlf);

    ANSIPRINT(Green);
    PRINTLINE(crlf + crlf + "Page Ends In 30 Seconds.  [CTRL K] To Abort", 0, 1);
    ANSIPRINT(Yellow);
    PRINTLINE("Paging Sysop .", 0, 0);

    for (int turn = 1; turn <= PageTurns; ++turn) {
        int key = GETKEY();
        if (key == CtrlK) {
            NEWLINES(2);
            return;
        }
        if (key == KeyAnswerPage) {
            NEWLINES(1);
            SYSOPCHAT();
            NEWLINES(2);
            return;
        }
        if (isRemote()) COMPUTSTR(".\x07");
        if (Session.PageBell == 1 && turn % 2 == 0)
            pageCall();
        else
            pagePause();
        localOnly(".");
    }

    NEWLINES(2);
    ANSIPRINT(Green);
    PRINTLINE(Session.SysopName + " is not in at the moment.", 0, 1);
    ANSIPRINT(Yellow);
    NEWLINES(1);
    if (Session.ExpertMode == 0) ANYKEY();
}

void SYSOPCHAT()
{
    const int16_t savedMore = Session.MoreEnabled;
    Session.MoreEnabled = 0;
    ChatActive = 1;
    ChatWrapCol = 76;
    ChatCol = 0;
    ChatWordOn = 0;
    ChatWord.clear();
    TIMECREDIT(1);

    const std::string& crlf = Session.CrLf;
    ANSIPRINT(Cyan);
    PRINTLINE(crlf + crlf + "Hi, This is " + Session.SysopName + crlf, 1, 1);

    chatLoop();

    ChatActive = 0;
    LastKeyTime = LIMITSECONDS();  // the idle limit counts from the end of the chat
    TIMECREDIT(0);
    ANSIPRINT(Yellow);
    Session.MoreEnabled = savedMore;
    ChatWord.clear();
}

void CHATCHAR(int ch)
{
    if (ch == 127) ch = 8;
    if (ch == 8) {
        if (ChatCol > 0) {
            BACKSPACES(1);
            --ChatCol;
            if (!ChatWord.empty())
                ChatWord.pop_back();
            else
                ChatWordOn = 0;  // back into the blank before the word
        }
        return;
    }
    // Enter gives one line end wherever the line stands, the wrap column included.
    if (ch == 13) {
        chatLineEnd();
        return;
    }
    if (ch == ' ') {
        ChatWord.clear();
        ChatWordOn = 1;
        // A blank at the wrap column ends the line instead.
        if (ChatCol >= ChatWrapCol) {
            chatLineEnd();
            return;
        }
    } else if (ChatWordOn == 1) {
        ChatWord += static_cast<char>(ch);
    }
    if (ChatCol >= ChatWrapCol) {
        if (ChatWordOn == 0) ChatWord.assign(1, static_cast<char>(ch));
        WRAPCHATWORD();
        return;
    }
    const char c = static_cast<char>(ch);
    CONPRINT(std::string_view(&c, 1));
    ++ChatCol;
}

void WRAPCHATWORD()
{
    // Every character of the word but the last is already on the screens.
    if (ChatWord.size() > 1) BACKSPACES(static_cast<int>(ChatWord.size() - 1));
    CONPRINT(Session.CrLf);
    CONPRINT(ChatWord);
    Session.LineCount = static_cast<int16_t>(std::min(Session.LineCount + 1, 32767));
    ChatCol = static_cast<int16_t>(ChatWord.size());
    ChatWordOn = 0;
    ChatWord.clear();
}
