// The text file viewer. The file goes out in pieces that end at line feeds, read in blocks
// of 1024 bytes, so ANSI sequences and the file's own line ends reach the caller unchanged.
#include "session/viewer.h"

#include <string>

#include "pc/dos/dos.h"
#include "session/keys.h"
#include "session/serial/serial.h"
#include "session/session.h"

namespace {

constexpr int BlockSize = 1024;
constexpr int64_t MaxBlocks = 32767;
const std::string ClearSeq = "\x1b[2J";

// Reads block b (1-based) of length len into buf.
void readBlock(int f, int64_t b, int len, std::string& buf)
{
    buf.assign(static_cast<size_t>(len), '\0');
    dos::SEEK(f, (b - 1) * BlockSize);
    size_t got = 0;
    while (got < buf.size()) {
        const size_t n = dos::GETBYTES(f, buf.data() + got, buf.size() - got);
        if (n == 0) break;
        got += n;
    }
    buf.resize(got);
}

// The sysop's or the caller's Ctrl-K / Ctrl-X while the text scrolls; other keys taken
// here are dropped. True when the view is to stop.
bool stopKeyTaken()
{
    if (INPUTPENDING() == 0) return false;
    int last = -1;
    if (KEYPRESSED() > 0) last = READKEY();
    const bool localStop = last == 11 || last == 24;
    if (!(NonStop == 1 && last != -1 && !localStop) && Session.LocalMode == 0 && COMINEMPTY() == 0)
        last = COMGETCHAR();
    return last == 11 || last == 24;
}

// The file's first piece sets the view's form: "{" first switches MORE prompts off, "@"
// makes them the no-stop style, anything else the normal one; the marker itself goes out
// as a NUL. Returns where the piece clears the screen (npos: it does not).
size_t firstPieceForm(std::string& piece)
{
    const size_t clearAt = piece.find(ClearSeq);
    if (!piece.empty() && piece[0] == '{') {
        Session.MoreEnabled = 0;
        piece[0] = '\0';
    } else if (!piece.empty() && piece[0] == '@') {
        MoreStyle = 2;
        piece[0] = '\0';
    } else {
        MoreStyle = 1;
    }
    return clearAt;
}

// One piece to the caller as it stands, then to the local screen alone; a clear-screen
// sequence of the first piece clears only the window there, not the status bar.
void sendPiece(std::string& piece, size_t clearAt, int16_t localMode)
{
    if (Session.LocalMode == 0) COMPUTSTR(piece);
    if (clearAt != std::string::npos) {
        piece.replace(clearAt, ClearSeq.size(), std::string(ClearSeq.size(), '\0'));
        CLEARWINDOW();
    }
    Session.LocalMode = 1;
    CONPRINT(piece);
    Session.LocalMode = localMode;
}

enum class AfterBlock { Next, Restart };

// One block, piece by piece: a MORE prompt after every line end; the sysop's redisplay
// starts the file again; a stop key ends the view (StopReq).
AfterBlock showBlock(const std::string& block, bool& firstPiece, int16_t localMode)
{
    size_t pos = 0;
    while (pos < block.size() && StopReq == 0) {
        const size_t lf = block.find('\n', pos);
        const size_t end = lf == std::string::npos ? block.size() : lf + 1;
        std::string piece = block.substr(pos, end - pos);
        pos = end;

        size_t clearAt = std::string::npos;
        if (firstPiece) {
            firstPiece = false;
            clearAt = firstPieceForm(piece);
        }
        sendPiece(piece, clearAt, localMode);

        if (!piece.empty() && piece.back() == '\n') MOREPROMPT();
        if (RedisplayReq == 1) {
            RedisplayReq = 0;
            return AfterBlock::Restart;
        }
        if (MoreStyle != 2 && stopKeyTaken()) {
            Session.LineCount = 0;
            NEWLINES(1);
            StopReq = 1;
        }
    }
    return AfterBlock::Next;
}

}  // namespace

void SHOWTEXTFILE(std::string_view name)
{
    const int16_t remembered = Session.LocalMode;
    std::string file(name);
    if (Session.AnsiOn == 1 && NOACCESS(file + "G") == 0) file += "G";
    if (NOACCESS(file) == 1) return;

    NEWLINES(1);
    CLOCKTICK();

    const int f = dos::FREEFILE();
    dos::OPEN(f, file, dos::OpenMode::BinaryRead);
    const int64_t length = dos::LOF(f);
    int64_t blocks = (length + BlockSize - 1) / BlockSize;
    if (blocks > MaxBlocks) blocks = MaxBlocks;  // the rest of a huge file is not shown
    const int lastLen = static_cast<int>(length % BlockSize == 0 ? BlockSize : length % BlockSize);

    ANSIPRINT("\x1b[0;1;33m");
    StopReq = 0;
    Session.MoreEnabled = 1;
    NonStop = 0;
    Session.LineCount = 0;
    CURSORSHAPE(0);

    bool firstPiece = true;
    std::string block;
    for (int64_t b = 1; b <= blocks; ++b) {
        if (StopReq == 1) break;
        const int len = (b == blocks && length % BlockSize != 0) ? lastLen : BlockSize;
        readBlock(f, b, len, block);
        if (showBlock(block, firstPiece, remembered) == AfterBlock::Restart)
            b = 0;  // the loop's ++b starts again at block 1
    }

    dos::CLOSE(f);
    Session.MoreEnabled = 0;
    StopReq = 0;
    STATUSBAR(0);
    CURSORSHAPE(1);
    MoreStyle = 0;
    RedisplayReq = 0;
    NEWLINES(1);
}
