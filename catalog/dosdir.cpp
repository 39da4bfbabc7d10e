// The DOS directory routines of the sysop tools, over pc/dos.
#include "catalog/dosdir.h"

#include <cstring>

namespace dosdir {

namespace {
FindRecord Record{};
bool Walking = false;  // a FINDFIRST walk that FINDNEXT may continue

std::string nameOf(const FindRecord& r)
{
    return std::string(r.Name, strnlen(r.Name, sizeof r.Name));
}

const uint8_t* bytes() { return reinterpret_cast<const uint8_t*>(&Record); }
}  // namespace

char GETDRIVE() { return dos::GETDRIVE(); }

void SETDRIVE(std::string_view text)
{
    if (text.empty()) throw dos::DosFault(dos::ErrInvalidDrive, "", "no drive given");
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return;
    dos::SETDRIVE(letter);  // an unmounted drive leaves the current one
}

std::string GETDIR(std::string_view letter)
{
    if (letter.empty()) return dos::GETDIR(0);
    char l = letter[0];
    if (l >= 'a' && l <= 'z') l = static_cast<char>(l - 'a' + 'A');
    if (l < 'A' || l > 'Z') return "";
    return dos::GETDIR(l);
}

bool FILEEXISTS(std::string_view path)
{
    // The same search state as the walk: testing a file ends any walk under way.
    Walking = false;
    std::memset(&Record, 0, sizeof Record);
    return dos::FINDFIRST(path, 0x27, Record) == 0;
}

std::string FINDFIRST(std::string_view spec)
{
    std::memset(&Record, 0, sizeof Record);
    Walking = dos::FINDFIRST(spec, 0, Record) == 0;
    return Walking ? nameOf(Record) : std::string();
}

std::string FINDNEXT()
{
    if (!Walking) return "";
    Walking = dos::FINDNEXT(Record) == 0;
    return Walking ? nameOf(Record) : std::string();
}

const FindRecord& FOUND() { return Record; }

uint32_t FOUNDSIZE()
{
    const uint8_t* p = bytes();
    return uint32_t(p[26]) | uint32_t(p[27]) << 8 | uint32_t(p[28]) << 16 | uint32_t(p[29]) << 24;
}

uint16_t FOUNDDATE() { return static_cast<uint16_t>(bytes()[24] | bytes()[25] << 8); }
uint16_t FOUNDTIME() { return static_cast<uint16_t>(bytes()[22] | bytes()[23] << 8); }
std::string FOUNDNAME() { return nameOf(Record); }

std::string STARTPATH(char drive, std::string_view dir)
{
    std::string p(1, drive);
    p += ":\\";
    p += dir;
    return p;
}

}  // namespace dosdir
