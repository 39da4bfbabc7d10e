// pkzip -v / -z and pkunzip -e on libzip (see zip.h).
#include "outside/zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "outside/tools.h"
#include "pc/dos/dos.h"

namespace outside {
namespace {

constexpr size_t LineWidth = 75;
constexpr size_t NameColumn = 61;  // 1-based column where a member's name begins

// On success the caller owns the handle and must end it with zip_close or zip_discard. On failure
// the result is null and why holds the words that complete the caller's "<archive> ..." message; a
// directory or device counts as "not found".
zip_t* openArchive(std::string_view dospath, int flags, std::string& why)
{
    auto host = dos::HOSTPATH(dospath, true);
    struct stat st;
    if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not found";
        return nullptr;
    }
    int err = 0;
    zip_t* za = zip_open(host->c_str(), flags, &err);
    if (!za)
        why = err == ZIP_ER_NOZIP || err == ZIP_ER_INCONS ? "not a ZIP archive or damaged"
                                                          : "cannot be read";
    return za;
}

// Names stay within the six columns of the listing's %-6s field. The -1 that list passes for an
// unknown method ends in "Other".
std::string methodName(int32_t m)
{
    switch (m) {
    case ZIP_CM_STORE: return "Stored";
    case ZIP_CM_DEFLATE: return "Defl";
    case ZIP_CM_BZIP2: return "BZip2";
    default: return "Other";
    }
}

// Percent saved, rounded down: 1000 bytes packed to 250 give 75. The first test prevents a
// division by zero and an unsigned wrap when packing made the member larger; the cap at 99 keeps
// the field to two digits when comp is 0.
int ratio(uint64_t size, uint64_t comp)
{
    if (size == 0 || comp >= size) return 0;
    uint64_t saved = (size - comp) * 100 / size;
    return static_cast<int>(std::min<uint64_t>(saved, 99));
}

// The format must take its arguments in exactly this order and with these types, as snprintf
// cannot check them here. A result beyond 159 characters is cut.
std::string fields(const char* fmt, unsigned long long a, const char* b, unsigned long long c,
                   int d, const char* e, const char* f, unsigned g)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d, e, f, g);
    return buf;
}

// Splits text into lines at CR LF, LF or CR.
std::vector<std::string> textLines(std::string_view text)
{
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            // Empty lines inside the text are kept, but a final line end adds none: "a", CR LF, CR
            // LF, "b", CR LF gives "a", "" and "b".
            out.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Returns 0 after a listing and 2 when the archive cannot be opened. The header line is printed
// only after a successful open, so its absence tells the reader of the output that there is no
// listing.
int list(std::string_view archive)
{
    OUTLINE("Searching ZIP: " + std::string(archive));
    std::string why;
    zip_t* za = openArchive(archive, ZIP_RDONLY, why);
    if (!za) {
        OUTLINE("");
        OUTLINE("pkzip: " + std::string(archive) + " " + why + ".");
        return 2;
    }
    OUTLINE("");
    int clen = 0;
    // Raw means the bytes come as stored, without conversion to UTF-8. The text belongs to za and
    // its length is clen, so it must be used before zip_discard.
    const char* comment = zip_get_archive_comment(za, &clen, ZIP_FL_ENC_RAW);
    if (comment && clen > 0) {
        // Each comment line after two blanks, so that none can pass for the header line.
        for (const std::string& l : textLines(std::string_view(comment, static_cast<size_t>(clen))))
            OUTLINE("  " + l);
        OUTLINE("");
    }
    OUTLINE(" Length Method     Size Cmpr   Date    Time    CRC-32 Attr  Name");
    const std::string rule = " ------- ------ -------- ---- -------- ----- -------- ----  ----";
    OUTLINE(rule);
    zip_int64_t n = zip_get_num_entries(za, 0);
    unsigned long long total = 0, totalcomp = 0;
    unsigned members = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // A member whose data cannot be read gets no line and is left out of the totals and the
        // count.
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0) continue;
        std::string name = SHOWNNAME(st.name ? st.name : "");
        // These stand when the member has no valid time or it cannot be converted.
        char date[16] = "00-00-00", tod[8] = "00:00";
        if (st.valid & ZIP_STAT_MTIME) {
            std::tm tm{};
            time_t t = st.mtime;
            if (localtime_r(&t, &tm)) {
                // The remainders keep each number to two digits and the columns in place: the year
                // 2024 is tm_year 124 and shows as 24.
                std::snprintf(date, sizeof date, "%02d-%02d-%02d", (tm.tm_mon + 1) % 100,
                              tm.tm_mday % 100, tm.tm_year % 100);
                std::snprintf(tod, sizeof tod, "%02d:%02d", tm.tm_hour % 100, tm.tm_min % 100);
            }
        }
        // libzip marks in valid which fields it filled; an unknown size counts as 0 here and in
        // the totals.
        uint64_t size = st.valid & ZIP_STAT_SIZE ? st.size : 0;
        uint64_t comp = st.valid & ZIP_STAT_COMP_SIZE ? st.comp_size : 0;
        std::string line =
            fields("%8llu %-6s %8llu %3d%% %s %s %08x ", size,
                   methodName(st.valid & ZIP_STAT_COMP_METHOD ? st.comp_method : -1).c_str(), comp,
                   ratio(size, comp), date, tod, st.valid & ZIP_STAT_CRC ? st.crc : 0u);
        // The fields before take 54 columns and this text 6, so the name begins at NameColumn, 61,
        // and has 15 columns.
        line += "--w-  ";
        // Sizes of 100 MB and more widen their fields; the name gets what is left of 75 columns.
        size_t room = LineWidth > line.size() ? LineWidth - line.size() : 1;
        // A cut must not make a member under a directory look like a plain file. With 15 columns,
        // "DIRECTORYNAMELONG/A.TXT" loses its "/" and is shown as "DIRECTORYNAMEL/".
        if (name.size() > room) {
            bool dir = name.find('/') != std::string::npos;
            name.resize(room);
            if (dir && name.find('/') == std::string::npos) name.back() = '/';
        }
        line += name;
        OUTLINE(line);
        total += size;
        totalcomp += comp;
        ++members;
    }
    OUTLINE(rule);
    char buf[160];
    // The fields before the padding fill 29 columns and the padding 31, so the member count begins
    // in column 61, under the names.
    std::snprintf(buf, sizeof buf, "%8llu        %8llu %3d%%%*s%u", total, totalcomp,
                  ratio(total, totalcomp), static_cast<int>(NameColumn - 30), "", members);
    OUTLINE(buf);
    zip_discard(za);
    return 0;
}

// The archive is opened before standard input is read, so a bad one returns 2 with the input
// untouched. A comment that cannot be stored returns 3.
int stamp(std::string_view archive)
{
    std::string why;
    zip_t* za = openArchive(archive, 0, why);
    if (!za) {
        OUTLINE("pkzip: " + std::string(archive) + " " + why + ".");
        return 2;
    }
    std::string comment;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        comment.append(buf, static_cast<size_t>(n));
        // Reading stops at a ^Z or once there is more than a comment can hold, so endless input
        // cannot fill memory.
        if (comment.find('\x1a') != std::string::npos || comment.size() > 65535) break;
    }
    size_t eof = comment.find('\x1a');
    if (eof != std::string::npos) comment.resize(eof);
    // The ZIP format keeps the comment's length in 16 bits; without this cut the cast below would
    // wrap.
    if (comment.size() > 65535) comment.resize(65535);
    // Null with length 0 removes the present comment, so empty input clears it.
    int rc = zip_set_archive_comment(za, comment.empty() ? nullptr : comment.data(),
                                     static_cast<zip_uint16_t>(comment.size()));
    // The new comment reaches the disk only in zip_close. A successful close frees za; after a
    // failed one the handle is still ours and has to be discarded.
    if (rc != 0 || zip_close(za) != 0) {
        OUTLINE("pkzip: the comment of " + std::string(archive) + " could not be written.");
        zip_discard(za);
        return 3;
    }
    OUTLINE("Comment stamped on " + std::string(archive) + ".");
    return 0;
}

// The open member's bytes into fd; false with why when the member is damaged or the
// file cannot take them.
bool copyMember(zip_file_t* zf, int fd, std::string& why)
{
    char buf[65536];
    for (;;) {
        // A negative count covers bad packed data as well as a checksum that does not match at the
        // member's end, so bytes already written may still prove damaged.
        zip_int64_t n = zip_fread(zf, buf, sizeof buf);
        if (n < 0) {
            why = "is damaged";
            return false;
        }
        if (n == 0) return true;
        const char* p = buf;
        size_t left = static_cast<size_t>(n);
        while (left > 0) {
            ssize_t w = ::write(fd, p, left);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                why = "cannot be written (disk full?)";
                return false;
            }
            p += w;
            left -= static_cast<size_t>(w);
        }
    }
}

// Copies member index of za into a new file beside target, then puts it in target's place.
bool extractMember(zip_t* za, zip_uint64_t index, const std::string& target, std::string& why)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0) {
        why = "cannot be read";
        return false;
    }
    // The new file goes into the target's own directory because rename cannot cross file systems.
    // "/c/door/a.txt" gives "/c/door"; "/a.txt" gives an empty string, hence the "/" below.
    std::string dir = target.substr(0, target.rfind('/'));
    if (dir.empty()) dir = "/";
    // An early check that spares a pointless copy. When the size or the free space is unknown it
    // is passed over, and a full disk shows up as a failed write in copyMember.
    struct statvfs vfs;
    if ((st.valid & ZIP_STAT_SIZE) && ::statvfs(dir.c_str(), &vfs) == 0 &&
        st.size > static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize) {
        why = "does not fit on the disk";
        return false;
    }
    zip_file_t* zf = zip_fopen_index(za, index, 0);
    if (!zf) {
        why = "cannot be read (damaged or encrypted)";
        return false;
    }
    // A name DOS cannot show, so that the unfinished file stays out of sight.
    std::string tmp = dir + "/pkunzip-XXXXXX";
    // mkostemp fills in the X's inside tmp, so from here on tmp holds the real name.
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        zip_fclose(zf);
        why = "cannot be written";
        return false;
    }
    bool ok = copyMember(zf, fd, why);
    // From here on every step that can fail tests ok, so that why keeps the first reason.
    if (zip_fclose(zf) != 0 && ok) {
        ok = false;
        why = "is damaged";
    }
    // mkostemp creates the file for its owner only. The umask can be read only by setting it,
    // hence the two calls; with a umask of 022 the file ends up as 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // Some file systems report a failed write only at close, so this result must be known before
    // the old file is replaced.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = "cannot be written";
    }
    // Set after the last write, which would otherwise move the time to now.
    if (ok && (st.valid & ZIP_STAT_MTIME)) {
        timespec times[2] = {{st.mtime, 0}, {st.mtime, 0}};
        ::utimensat(AT_FDCWD, tmp.c_str(), times, 0);
    }
    // Replaces an existing target in one step; until then the old file is whole, and after a
    // failure it stays.
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        why = "cannot be written";
    }
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

// The index of the member stored under exactly that name, or without regard to case when
// none is (stored: its name in the archive's spelling); -1 when there is none.
zip_int64_t findMember(zip_t* za, const std::string& member, std::string& stored)
{
    const zip_int64_t n = zip_get_num_entries(za, 0);
    // The whole archive is searched for the exact name first: with "readme.txt" stored before
    // "README.TXT", asking for "README.TXT" finds the second. Among equal matches the lowest index
    // wins.
    for (int pass = 0; pass < 2; ++pass) {
        for (zip_int64_t i = 0; i < n; ++i) {
            const char* nm = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
            if (!nm) continue;
            if (pass == 0 ? member == nm : SAMETEXT(member, nm)) {
                stored = nm;
                return i;
            }
        }
    }
    return -1;
}

}  // namespace

// Each byte is replaced by one byte, so the length stays; bytes of 128 and up pass unchanged.
std::string SHOWNNAME(std::string_view raw)
{
    std::string s(raw);
    for (char& c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\')
            c = '/';
        else if (u < 32 || u == 127)
            c = '?';
    }
    return s;
}

int PKZIPMAIN(int argc, char** argv)
{
    // Joined and split again, since the whole tail may arrive as one argument.
    auto w = WORDS(RAWTAIL(argc, argv));
    std::string option, archive;
    // The first word with a dash is the option and the first remaining word the archive, in either
    // order.
    for (const std::string& a : w) {
        if (a.size() >= 2 && a[0] == '-' && option.empty())
            option = UPPER(a);
        else if (archive.empty())
            archive = a;
    }
    if ((option != "-V" && option != "-Z") || archive.empty()) {
        OUTLINE("Usage: pkzip -v archive   (list)");
        OUTLINE("       pkzip -z archive   (new comment from standard input)");
        return 1;
    }
    return option == "-V" ? list(archive) : stamp(archive);
}

// Everything that can be checked without the archive is checked before it is opened. Returns 1 for
// a bad command line, name or directory or a missing member, 2 for an archive that cannot be
// opened, 3 for a failed extraction.
int PKUNZIPMAIN(int argc, char** argv)
{
    auto w = WORDS(RAWTAIL(argc, argv));
    bool extract = false;
    std::vector<std::string> plain;
    for (const std::string& a : w) {
        // -e may stand anywhere and in either case; other options are ignored.
        if (a.size() >= 2 && a[0] == '-') {
            if (SAMETEXT(a, "-e")) extract = true;
        } else {
            plain.push_back(a);
        }
    }
    if (!extract || plain.size() < 2 || plain.size() > 3) {
        OUTLINE("Usage: pkunzip archive -e member [directory]");
        return 1;
    }
    const std::string& archive = plain[0];
    const std::string& member = plain[1];
    std::string dir =
        plain.size() > 2 ? plain[2] : std::string(1, dos::GETDRIVE()) + ":\\" + dos::GETDIR();
    // The target path is built from the stored name, which differs from member at most in ASCII
    // case, so this test covers that name too.
    if (!dos::PLAINNAME(member)) {
        std::string shown = member;
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 32) c = '?';
        OUTLINE("pkunzip: " + shown + " is not a plain file name; nothing extracted.");
        return 1;
    }
    if (!HOSTDIR(dir)) {
        OUTLINE("pkunzip: directory " + dir + " not found.");
        return 1;
    }
    std::string why;
    zip_t* za = openArchive(archive, ZIP_RDONLY, why);
    if (!za) {
        OUTLINE("pkunzip: " + archive + " " + why + ".");
        return 2;
    }
    std::string stored;
    const zip_int64_t found = findMember(za, member, stored);
    if (found < 0) {
        zip_discard(za);
        OUTLINE("pkunzip: " + member + " is not in " + archive + ".");
        return 1;
    }
    // "C:\DOOR" needs a separator before the name; "C:\" has one, and after a bare "C:" it would
    // turn the drive's current directory into its root.
    std::string d = dir;
    if (!d.empty() && d.back() != '\\' && d.back() != ':') d += '\\';
    // The name goes in as the archive spells it, not as it was typed.
    auto target = dos::HOSTPATH(d + stored, false);
    if (!target) {
        zip_discard(za);
        OUTLINE("pkunzip: " + member + " cannot be written in " + dir + ".");
        return 1;
    }
    // za has to stay open until the member is copied; why is filled only on failure.
    bool ok = extractMember(za, static_cast<zip_uint64_t>(found), *target, why);
    zip_discard(za);
    if (!ok) {
        OUTLINE("pkunzip: " + member + " " + why + "; nothing extracted.");
        return 3;
    }
    OUTLINE("  Extracting: " + UPPER(member));
    return 0;
}

}  // namespace outside
