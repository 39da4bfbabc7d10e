// PATHMEND: credits a sent file's kilobytes to the caller's two download counters in the BBS
// user file, a file of 240-byte records. The door runs it through {n}pmnd.bat after each
// file it has sent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The command line: five values in this order, each introduced by "-", trimmed of blanks.
struct MendArgs {
    std::string UserFile;  // file name of the BBS user file
    std::string Drive;     // its drive (C:)
    std::string Dir;       // its directory, no trailing "\"
    std::string UserName;  // the caller's name
    std::string Bytes;     // the size in bytes of the file sent
    int32_t KBytes = 0;    // INT(bytes / 1024), held within 32 bits
};
MendArgs PARSEMENDARGS(std::string_view tail);

// One record of the BBS user file.
constexpr size_t UserRecordSize = 240;
struct UserFileRecord {
    std::array<uint8_t, UserRecordSize> Bytes{};

    static constexpr size_t NameAt = 0, NameSize = 36;
    static constexpr size_t KDownTotalAt = 206, KDownTodayAt = 210;

    // The name field up to its first NUL (at most 36 characters).
    std::string Name() const;
    int32_t KDownTotal() const { return Get(KDownTotalAt); }
    int32_t KDownToday() const { return Get(KDownTodayAt); }
    void SetKDownTotal(int32_t v) { Set(KDownTotalAt, v); }
    void SetKDownToday(int32_t v) { Set(KDownTodayAt, v); }

private:
    int32_t Get(size_t at) const;
    void Set(size_t at, int32_t v);
};

// True when the record's whole name (letters upper-cased, trailing blanks ignored) equals
// name; an empty name matches no record.
bool RECORDMATCHES(const UserFileRecord& r, std::string_view name);
// Adds k to both counters; a counter that would pass the 32-bit range stops at its end.
void CREDITRECORD(UserFileRecord& r, int32_t k);

// Credits the first record of name in the user file at dospath (which must exist; it is
// never created) under an exclusive lock on the user file itself, writing back only that
// record. False when no record matched. A file that cannot be opened, read or written
// throws dos::DosFault.
bool CREDITUSERFILE(std::string_view dospath, std::string_view name, int32_t k);

// The whole program on its command tail.
void PATHMEND(std::string_view tail);
