// TARN2OLH: the help menu and its topic texts.
#include "sidedoors/helpdoor.h"

#include <exception>

#include "door/config.h"
#include "door/services.h"
#include "door/screens.h"
#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/session.h"

namespace {

// Columns 5 to 80 of a row.
constexpr size_t TopicWidth = 76;

void showTopic(char key)
{
    if (Session.AnsiOn == 1) PRINTLINE("\x1b[0;1;36m", 0, 1);
    const int f = helpdoor::FREECHAN();
    dos::OPEN(f, HOMEPATH(TOPICFILE(key)), dos::OpenMode::Input);
    std::string line;
    // Only as many lines as there is room for above the prompt text.
    for (int n = 1; n <= HelpTopicRows && dos::LINEINPUT(f, line); ++n)
        LOCATEPRINT(14 + n, 5, line.substr(0, TopicWidth));
    dos::CLOSE(f);
    LOCATEPRINT(20, 5, "Press ANY KEY to continue");
    KEYWAIT();
}

// The topic prompt until Q.
void topics()
{
    for (;;) {
        for (int row = 15; row <= 20; ++row) {
            LOCATEXY(row, 1);
            CLEAREOL();
        }
        LOCATEPRINT(13, 36, " ");
        STATUSBAR(2);
        LOCATEXY(13, 36);
        std::string answer(1, ' ');
        INPUTLINE(answer);
        const char key = answer.empty() ? 0 : answer[0];
        if (key == 'Q') return;
        if (key != 0 && HelpTopicKeys.find(key) != std::string_view::npos) showTopic(key);
    }
}

// The help door once the session is open, until Q; every error ends it.
void help()
{
    READDOORCONFIG(SessionConfig.DoorConfigPath);
    NODECLAIM();
    RESUMEVISIT();
    CLEARSCREEN();
    SENDSCREEN("helpscr");
    LOCATEPRINT(2, 39, Session.BbsName);
    topics();
}

}  // namespace

std::string TOPICFILE(char key)
{
    const char lower = key >= 'A' && key <= 'Z' ? static_cast<char>(key - 'A' + 'a') : key;
    return std::string(1, lower) + "help.txt";
}

int helpdoor::FREECHAN() { return dos::FREEFILE(); }

void OLHMAIN()
{
    OPENDOORPROGRAM();
    try {
        help();
    } catch (const std::exception&) {
    } catch (...) {
    }
    // Q, or an error: straight back to the door, without a message.
    HANDOVER("tarn2dor");
}
