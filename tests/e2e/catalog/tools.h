// Running the catalogue tools headless as the sysop's scripts do: a BBS home (C:\DOOR
// current), CD trees as more drives, what the tool printed and the files it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness/harness.h"

namespace cattest {

using Ran = e2e::Ran;

// Runs BIN_DIR/<prog> headless with args and the text as its standard input; TZ=UTC, so
// that file dates set with SETDATE come out as given.
Ran RUN(e2e::BbsHome& home, const std::string& prog, std::vector<std::string> args = {},
        const std::string& input = "", std::vector<std::pair<std::string, std::string>> env = {});

// A host file's modification time set to that date (noon, UTC).
void SETDATE(const std::string& hostPath, int year, int month, int day);
// A sparse file of that size.
void SPARSE(const std::string& hostPath, int64_t size);
// Every directory and file under a host tree loses its write bits (as a mounted disc).
void READONLY(const std::string& hostDir);
// Names, sizes, modes and times of everything under a host tree, one line each.
std::string SNAPSHOT(const std::string& hostDir);

// Text lines joined with CR LF, one after the last.
std::string CRLF(const std::vector<std::string>& lines);

}  // namespace cattest
