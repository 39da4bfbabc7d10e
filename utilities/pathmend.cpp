// Crediting a sent file in the BBS user file.
#include "utilities/pathmend.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "catalog/dosdir.h"
#include "common/doorconfig.h"
#include "pc/dos/dos.h"
#include "pc/dos/tool.h"
#include "utilities/tail.h"

namespace {

// Records read from the user file at a time.
constexpr size_t RecordsPerRead = 64;

std::string upcase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The user file, opened for reading and writing as DOS opens an existing file: a missing
// one is never created, a read-only one is refused.
class UserFile {
public:
    explicit UserFile(std::string_view dospath) : n_(dos::FREEFILE())
    {
        dos::OPEN(n_, dospath, dos::OpenMode::Update);
    }
    // Waits until this run alone holds the file (other nodes' PATHMEND take the same lock).
    void Lock() const { dos::LOCKFILE(n_); }
    ~UserFile() { dos::CLOSE(n_); }
    UserFile(const UserFile&) = delete;
    UserFile& operator=(const UserFile&) = delete;

    // The division drops an incomplete record at the end: 500 bytes hold two records, and the last
    // 20 bytes are not visited.
    int64_t Records() const { return dos::LOF(n_) / static_cast<int64_t>(UserRecordSize); }
    // Reads count whole records from record index first; fewer when the file got shorter.
    size_t Read(int64_t first, size_t count, std::vector<uint8_t>& buf) const
    {
        buf.resize(count * UserRecordSize);
        dos::SEEK(n_, first * static_cast<int64_t>(UserRecordSize));
        size_t done = 0;
        // GETBYTES may deliver less than was asked for, so reading goes on until the buffer is
        // full or nothing more comes. The caller must use only the number of records returned,
        // since buf keeps its full size after a short read.
        while (done < buf.size()) {
            size_t got = dos::GETBYTES(n_, buf.data() + done, buf.size() - done);
            if (got == 0) break;
            done += got;
        }
        return done / UserRecordSize;
    }
    // Writes the record back in its place in one write, and onto the disk.
    void Write(int64_t index, const UserFileRecord& r) const
    {
        // Position and length both come from the record size, so the neighbouring records are not
        // touched. index counts from 0 over the whole file, not within the batch just read.
        dos::SEEK(n_, index * static_cast<int64_t>(UserRecordSize));
        dos::PUTBYTES(n_, r.Bytes.data(), UserRecordSize);
        dos::COMMIT(n_);
    }

private:
    int n_;
};

void sayPaused(const std::string& text)
{
    dos::TOOLBEEP();
    dos::TOOLPRINT(text);
    dos::TOOLPAUSE(3);
}

}  // namespace

MendArgs PARSEMENDARGS(std::string_view tail)
{
    std::vector<std::string> v = TAILVALUES(tail, '-', 5);
    MendArgs a;
    a.UserFile = TRIMMED(v[0]);
    a.Drive = TRIMMED(v[1]);
    a.Dir = TRIMMED(v[2]);
    a.UserName = TRIMMED(v[3]);
    a.Bytes = TRIMMED(v[4]);
    const double k = std::floor(LEADVALUE(a.Bytes) / 1024.0);
    constexpr double lo = std::numeric_limits<int32_t>::min(),
                     hi = std::numeric_limits<int32_t>::max();
    a.KBytes = static_cast<int32_t>(k < lo ? lo : k > hi ? hi : k);
    return a;
}

// A name of all 36 characters has no NUL after it, so the size limit has to end the loop as well.
std::string UserFileRecord::Name() const
{
    std::string n;
    for (size_t i = NameAt; i < NameAt + NameSize && Bytes[i] != 0; ++i)
        n += static_cast<char>(Bytes[i]);
    return n;
}

int32_t UserFileRecord::Get(size_t at) const
{
    uint32_t v = static_cast<uint32_t>(Bytes[at]) | static_cast<uint32_t>(Bytes[at + 1]) << 8 |
                 static_cast<uint32_t>(Bytes[at + 2]) << 16 |
                 static_cast<uint32_t>(Bytes[at + 3]) << 24;
    return static_cast<int32_t>(v);
}

// The inverse of Get; going through uint32_t keeps the bit pattern of a negative counter.
void UserFileRecord::Set(size_t at, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) Bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool RECORDMATCHES(const UserFileRecord& r, std::string_view name)
{
    if (name.empty()) return false;
    std::string n = upcase(r.Name());
    while (!n.empty() && n.back() == ' ') n.pop_back();
    return n == upcase(name);
}

void CREDITRECORD(UserFileRecord& r, int32_t k)
{
    auto add = [k](int32_t v) {
        // The sum is made in 64 bits, where two 32-bit values cannot overflow, and then limited:
        // 2147483646 + 5 becomes 2147483647 and does not wrap to a negative count.
        int64_t s = static_cast<int64_t>(v) + k;
        if (s > std::numeric_limits<int32_t>::max()) s = std::numeric_limits<int32_t>::max();
        if (s < std::numeric_limits<int32_t>::min()) s = std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(s);
    };
    r.SetKDownTotal(add(r.KDownTotal()));
    r.SetKDownToday(add(r.KDownToday()));
}

bool CREDITUSERFILE(std::string_view dospath, std::string_view name, int32_t k)
{
    if (name.empty()) return false;
    UserFile file(dospath);
    file.Lock();
    const int64_t records = file.Records();
    std::vector<uint8_t> buf;
    for (int64_t first = 0; first < records; first += RecordsPerRead) {
        size_t want = static_cast<size_t>(std::min<int64_t>(RecordsPerRead, records - first));
        size_t got = file.Read(first, want, buf);
        for (size_t i = 0; i < got; ++i) {
            UserFileRecord r;
            std::copy_n(buf.begin() + static_cast<std::ptrdiff_t>(i * UserRecordSize),
                        UserRecordSize, r.Bytes.begin());
            if (!RECORDMATCHES(r, name)) continue;
            CREDITRECORD(r, k);
            file.Write(first + static_cast<int64_t>(i), r);
            return true;
        }
        if (got < want) break;
    }
    return false;
}

void PATHMEND(std::string_view tail)
{
    if (tail.empty()) {
        sayPaused("Your path/filename information is incorrect.  Please check it.  Thanks.");
        return;
    }
    const MendArgs a = PARSEMENDARGS(tail);
    // The test runs before the drive of value 2 is made current: a directory without a drive
    // is looked for on the drive current at the start.
    if (!dosdir::FILEEXISTS(a.Dir + "\\" + a.UserFile)) {
        sayPaused("Your path/filename information is incorrect.  See TARN2DOR.CFG.");
        return;
    }
    // The file credited is value 1 in the drive and directory made current after the test.
    // Notes of a run that credits nobody go to the sysop's log only: the door's screen
    // shows nothing of PATHMEND.
    try {
        dosdir::SETDRIVE(a.Drive);
        if (!dos::CHDIR(a.Dir)) {
            const dos::DosError& e = dos::LASTERROR();
            throw dos::DosFault(e.Code, e.Device, "Cannot change to directory " + a.Dir);
        }
        const std::string file = dos::FULLPATH(a.UserFile).value_or(a.UserFile);
        if (a.UserName.empty()) {
            dos::TRACE("no caller's name given; nothing credited.");
        } else if (!CREDITUSERFILE(file, a.UserName, a.KBytes)) {
            dos::TRACE("no record of " + a.UserName + " in " + file + "; nothing credited.");
        }
    } catch (const std::exception& e) {
        dos::TOOLPRINT("PATHMEND: " + std::string(e.what()) + "; nothing credited.");
        dos::TRACE(std::string(e.what()) + "; nothing credited");
    }
}
