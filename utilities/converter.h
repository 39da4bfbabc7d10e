// TARNDCN1: the drop-file converter. Reads a BBS's DORINFOx.DEF and writes the 52-line
// door.sys in the current directory, for BBS programs that write no DOOR.SYS themselves.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line: three values in this order, each introduced by "-", not trimmed.
struct ConverterArgs {
    std::string DorinfoFile;  // the DORINFOx.DEF file to read
    std::string PortRate;     // the port rate for door.sys line 5, unchanged
    std::string LineCount;    // how many lines of the DORINFOx.DEF file to read
};
ConverterArgs CONVERTERARGS(std::string_view tail);

// The DORINFOx.DEF lines the converter keeps (lines 1-13; lines not read are empty).
constexpr int DorinfoSlots = 13;
using DorinfoLines = std::array<std::string, DorinfoSlots>;

// The node number from the name before its first "." (cut to 8 characters as DOS cuts it):
// a letter there is node 10-35 in either case (DORINFOA.DEF gives 10, DORINFOZ.DEF 35),
// else the digits it ends with (DORINFO1.DEF gives 1, C:\BBS\DORINF10.DEF 10); nullopt
// when it ends in neither.
std::optional<int> DORINFONODE(std::string_view file);

// A first and a last name joined by a blank, with no blank at the end (a BBS in alias mode
// leaves the last name empty): THE DUDE, not "THE DUDE ".
std::string FULLNAME(std::string_view first, std::string_view last);

// DORINFO line 5 (2400 BAUD,N,8,1) taken apart: the rate and the data bits.
struct ConnectionParts {
    std::string Rate;
    std::string DataBits;
};
ConnectionParts CONNECTIONPARTS(std::string_view line5);

// The caller's password for door.sys line 14: the TARNDCN1_PASSWORD setting (environment),
// QUOKKAMX when it is not set; control characters are dropped, so it stays one line.
std::string CONVERTERPASSWORD();

// The 52 lines of door.sys for these DORINFO lines, node and time of day (HH:MM).
std::vector<std::string> DOORSYSLINES(const ConverterArgs& args, const DorinfoLines& dorinfo,
                                      int node, std::string_view password, std::string_view hhmm);

// Reads lines 1 to count (rounded down) of the DORINFOx.DEF file; lines past the 13th must
// exist and are read and ignored. Throws std::runtime_error (with the reason) when the file
// is missing or holds fewer lines, dos::DosFault when it cannot be read.
DorinfoLines READDORINFO(std::string_view file, double count);
// Writes door.sys in the current directory, CR LF after every line.
void WRITEDOORSYS(const std::vector<std::string>& lines);

// The whole program on its command tail.
void TARNDCN1(std::string_view tail);
