// Files by number: input, output, append and binary access on host descriptors.
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"
#include "pc/host/fs.h"

namespace dos {

using namespace detail;

namespace {

// The read-ahead of LINEINPUT/GETBYTES: bytes read from the host, not yet taken.
struct ReadAhead {
    std::unique_ptr<char[]> Mem;
    size_t Cap = 0;
    size_t Len = 0;
    const char* Data() const { return Mem.get(); }
    size_t Size() const { return Len; }
    void Clear() { Len = 0; }
    char operator[](size_t i) const { return Mem[i]; }
};

struct OpenFile {
    int Fd = -1;
    OpenMode Mode = OpenMode::Input;
    std::string Device;
    ReadAhead Buf;
    size_t Pos = 0;    // next unread byte in Buf
    bool Eof = false;  // the host file has no more bytes (or a ^Z ended a text file)
};

// One host read fills this much of the read-ahead; reads at least this large go straight
// to the caller. A listing of a few dozen kilobytes takes one or two reads.
constexpr size_t ReadPiece = 64 * 1024;

std::array<OpenFile, MaxFiles + 1> Files;

constexpr int ErrBadFileNumber = 52;
constexpr int ErrFileAlreadyOpen = 55;
constexpr char CtrlZ = 26;

const char* errorMessage(int code)
{
    switch (code) {
    case ErrFileNotFound: return "File not found";
    case ErrPathNotFound: return "Path not found";
    case ErrTooManyFiles: return "Too many files";
    case ErrAccessDenied: return "Access denied";
    case ErrBadHandle: return "Bad file handle";
    case ErrInvalidDrive: return "Invalid drive";
    case ErrWriteFault: return "Write fault";
    case ErrReadFault: return "Read fault";
    case ErrDiskFull: return "Disk full";
    case ErrBadName: return "Bad file name";
    case ErrBadFileNumber: return "Bad file name or number";
    case ErrFileAlreadyOpen: return "File already open";
    default: return "DOS error";
    }
}

[[noreturn]] void fault(int code, const std::string& device, std::string_view what = {})
{
    SETERROR(code, device);
    std::string msg = errorMessage(code);
    if (!what.empty()) {
        msg += ": ";
        msg += what;
    }
    throw DosFault(code, device, msg);
}

OpenFile& fileOf(int n)
{
    if (n < 1 || n > MaxFiles || Files[n].Fd < 0) fault(ErrBadHandle, "");
    return Files[n];
}

// Moves the host position back to the logical one and drops the read-ahead.
void dropBuffer(OpenFile& f)
{
    size_t unread = f.Buf.Size() - f.Pos;
    if (unread) host::FDSEEK(f.Fd, -static_cast<int64_t>(unread), host::SeekFrom::Here);
    f.Buf.Clear();
    f.Pos = 0;
}

// Reads more bytes into the buffer; false at the end.
bool fillBuffer(OpenFile& f)
{
    if (f.Eof) return false;
    ReadAhead& b = f.Buf;
    if (f.Pos > 0) {
        std::memmove(b.Mem.get(), b.Mem.get() + f.Pos, b.Len - f.Pos);
        b.Len -= f.Pos;
        f.Pos = 0;
    }
    if (b.Cap - b.Len < ReadPiece) {
        // Room for one more piece (a line longer than a piece keeps growing it).
        const size_t cap = b.Len + ReadPiece;
        std::unique_ptr<char[]> mem(new char[cap]);
        if (b.Len) std::memcpy(mem.get(), b.Mem.get(), b.Len);
        b.Mem = std::move(mem);
        b.Cap = cap;
    }
    char* chunk = b.Mem.get() + b.Len;
    const int64_t got = host::FDREAD(f.Fd, chunk, ReadPiece);
    if (got < 0) fault(ErrReadFault, f.Device);
    if (got == 0) {
        f.Eof = true;
        return false;
    }
    size_t len = static_cast<size_t>(got);
    if (f.Mode == OpenMode::Input) {
        // A ^Z ends a DOS text file.
        if (const void* z = std::memchr(chunk, CtrlZ, len)) {
            len = static_cast<size_t>(static_cast<const char*>(z) - chunk);
            f.Eof = true;
        }
    }
    b.Len += len;
    return len > 0;
}

void writeAll(OpenFile& f, const char* p, size_t len)
{
    if (f.Mode == OpenMode::Input || f.Mode == OpenMode::BinaryRead)
        fault(ErrAccessDenied, f.Device);
    if (f.Mode == OpenMode::Binary || f.Mode == OpenMode::Update) dropBuffer(f);
    while (len > 0) {
        const int64_t put = host::FDWRITE(f.Fd, p, len);
        if (put <= 0)
            fault(put == -ENOSPC || put == -EDQUOT ? ErrDiskFull : ErrWriteFault, f.Device);
        p += put;
        len -= static_cast<size_t>(put);
    }
    if (f.Mode == OpenMode::Binary || f.Mode == OpenMode::Update) f.Eof = false;
}

bool writeOnly(OpenMode mode)
{
    return mode == OpenMode::Output || mode == OpenMode::Append || mode == OpenMode::CreateNew;
}

// Opens path as n. unlessSame > 0: when path names the host file open as that number,
// nothing is opened and sameFile is set.
bool doOpen(int n, std::string_view path, OpenMode mode, bool raise, int unlessSame = 0,
            bool* sameFile = nullptr)
{
    SAFE();
    auto fail = [&](int code, const std::string& dev) {
        if (raise) fault(code, dev, path);
        SETERROR(code, dev);
        return false;
    };
    if (n < 1 || n > MaxFiles) return fail(ErrBadFileNumber, "");
    if (Files[n].Fd >= 0) return fail(ErrFileAlreadyOpen, "");
    // One resolution serves the whole open: its stats answer the read-only questions and
    // the same-file test.
    auto r = RESOLVE(
        path, mode == OpenMode::Input || mode == OpenMode::BinaryRead || mode == OpenMode::Update);
    if (!r) return fail(LASTERROR().Code, LASTERROR().Device);
    std::string dev = DEVICE(r->Drive);
    if (r->IsDir) return fail(ErrAccessDenied, dev);
    if (r->Exists && unlessSame > 0 && ISOPEN(unlessSame)) {
        host::FileInfo other;
        if (host::FDINFO(Files[unlessSame].Fd, other) == 0 && other.Device == r->St.Device &&
            other.Inode == r->St.Inode) {
            if (sameFile) *sameFile = true;
            return false;
        }
    }
    if (r->Exists && mode == OpenMode::CreateNew) return fail(ErrFileExists, dev);
    const bool reads = mode == OpenMode::Input || mode == OpenMode::BinaryRead;
    bool ro = r->Exists && !reads && HOSTREADONLY(r->Host, r->St);
    using namespace host;
    unsigned how = 0;
    switch (mode) {
    case OpenMode::Input: how = OpenRead; break;
    case OpenMode::Output: how = OpenWrite | OpenCreate | OpenTruncate; break;
    case OpenMode::Append: how = OpenWrite | OpenCreate | OpenAppend; break;
    case OpenMode::Binary: how = ro ? OpenRead : (OpenRead | OpenWrite | OpenCreate); break;
    case OpenMode::BinaryRead: how = OpenRead; break;
    case OpenMode::Update: how = OpenRead | OpenWrite; break;
    case OpenMode::CreateNew: how = OpenWrite | OpenCreate | OpenNew; break;
    }
    if (ro && (writeOnly(mode) || mode == OpenMode::Update)) return fail(ErrAccessDenied, dev);
    // A directory without a host write bit takes no new file, as a read-only disc would
    // not (so even a program running as root cannot write onto a read-only CD tree).
    if (!r->Exists && mode != OpenMode::Input) {
        size_t slash = r->Host.find_last_of('/');
        std::string parent = slash == 0 ? "/" : r->Host.substr(0, slash);
        if (r->HaveDirSt ? HOSTREADONLY(parent, r->DirSt) : HOSTREADONLY(parent))
            return fail(ErrAccessDenied, dev);
    }
    // A name that is not there for DOS may still be a host link leading out of the mount:
    // a file is created only where no link stands.
    if (!r->Exists) how |= OpenNoFollow;
    int fd = FDOPEN(r->Host, how);
    if (fd < 0 && mode == OpenMode::Binary && r->Exists && (fd == -EACCES || fd == -EROFS))
        fd = FDOPEN(r->Host, OpenRead);
    if (fd < 0) return fail(fd == -ENOENT ? ErrPathNotFound : ERRNOCODE(-fd), dev);
    if (!r->Exists && (how & OpenCreate)) NOTECREATED(r->Host);
    OpenFile& f = Files[n];
    f = OpenFile{};
    f.Fd = fd;
    f.Mode = mode;
    f.Device = dev;
    return true;
}

}  // namespace

int FREEFILE()
{
    for (int n = 1; n <= MaxFiles; ++n)
        if (Files[n].Fd < 0) return n;
    SETERROR(ErrTooManyFiles, "");
    return 0;
}

void OPEN(int n, std::string_view path, OpenMode mode) { doOpen(n, path, mode, true); }

bool TRYOPEN(int n, std::string_view path, OpenMode mode) { return doOpen(n, path, mode, false); }

bool OPENUNLESSSAME(int n, std::string_view path, OpenMode mode, int other)
{
    bool same = false;
    doOpen(n, path, mode, true, other, &same);
    return !same;
}

bool ISOPEN(int n) { return n >= 1 && n <= MaxFiles && Files[n].Fd >= 0; }

void CLOSE(int n)
{
    if (!ISOPEN(n)) return;
    host::FDCLOSE(Files[n].Fd);
    Files[n] = OpenFile{};
}

void CLOSEALL()
{
    for (int n = 1; n <= MaxFiles; ++n) CLOSE(n);
}

bool LINEINPUT(int n, std::string& line)
{
    SAFE();
    OpenFile& f = fileOf(n);
    if (writeOnly(f.Mode)) fault(ErrAccessDenied, f.Device);
    line.clear();
    if (f.Pos >= f.Buf.Size() && !fillBuffer(f)) return false;
    for (;;) {
        const char* from = f.Buf.Data() + f.Pos;
        if (const void* at = std::memchr(from, '\n', f.Buf.Size() - f.Pos)) {
            size_t end = static_cast<size_t>(static_cast<const char*>(at) - f.Buf.Data());
            const size_t lf = end;
            if (end > f.Pos && f.Buf[end - 1] == '\r') --end;
            line.append(from, end - f.Pos);
            f.Pos = lf + 1;
            return true;
        }
        // Keep a trailing CR in the buffer: its LF may come with the next read.
        if (!fillBuffer(f)) {
            size_t end = f.Buf.Size();
            if (end > f.Pos && f.Buf[end - 1] == '\r') --end;
            line.append(f.Buf.Data() + f.Pos, end - f.Pos);
            f.Pos = f.Buf.Size();
            return true;
        }
    }
}

bool ATEOF(int n)
{
    OpenFile& f = fileOf(n);
    if (writeOnly(f.Mode)) return true;
    if (f.Pos < f.Buf.Size()) return false;
    return !fillBuffer(f);
}

void PRINTTO(int n, std::string_view text, bool crlf)
{
    SAFE();
    OpenFile& f = fileOf(n);
    if (!crlf) {
        writeAll(f, text.data(), text.size());
        return;
    }
    // One write per line, so that appended log lines arrive whole.
    std::string line(text);
    line += "\r\n";
    writeAll(f, line.data(), line.size());
}

size_t GETBYTES(int n, void* buf, size_t len)
{
    SAFE();
    OpenFile& f = fileOf(n);
    if (writeOnly(f.Mode)) fault(ErrAccessDenied, f.Device);
    char* out = static_cast<char*>(buf);
    size_t done = 0;
    while (done < len) {
        if (f.Pos >= f.Buf.Size()) {
            if (f.Eof) break;
            if (len - done >= ReadPiece && f.Mode != OpenMode::Input) {
                // Large reads go straight to the caller.
                const int64_t got = host::FDREAD(f.Fd, out + done, len - done);
                if (got < 0) fault(ErrReadFault, f.Device);
                if (got == 0) {
                    f.Eof = true;
                    break;
                }
                done += static_cast<size_t>(got);
                continue;
            }
            if (!fillBuffer(f)) break;
        }
        size_t take = std::min(len - done, f.Buf.Size() - f.Pos);
        std::memcpy(out + done, f.Buf.Data() + f.Pos, take);
        f.Pos += take;
        done += take;
    }
    return done;
}

void PUTBYTES(int n, const void* buf, size_t len)
{
    SAFE();
    writeAll(fileOf(n), static_cast<const char*>(buf), len);
}

void SEEK(int n, int64_t pos)
{
    OpenFile& f = fileOf(n);
    f.Buf.Clear();
    f.Pos = 0;
    f.Eof = false;
    if (pos < 0 || host::FDSEEK(f.Fd, pos, host::SeekFrom::Start) < 0)
        fault(ErrAccessDenied, f.Device);
}

int64_t LOC(int n)
{
    OpenFile& f = fileOf(n);
    const int64_t at = host::FDSEEK(f.Fd, 0, host::SeekFrom::Here);
    if (at < 0) return 0;
    return at - static_cast<int64_t>(f.Buf.Size() - f.Pos);
}

int64_t LOF(int n)
{
    OpenFile& f = fileOf(n);
    host::FileInfo info;
    if (host::FDINFO(f.Fd, info) != 0) return 0;
    return info.Size;
}

int HOSTFD(int n) { return fileOf(n).Fd; }

const char* ERRORTEXT(int code) { return errorMessage(code); }

}  // namespace dos
