// The plain file copy the programs share (the door adds its free-space check to it).
#pragma once

#include <cstdint>
#include <string_view>

// Copies source to destination in pieces of at most 4096 bytes, with no free-space check.
// Copying a file onto itself leaves it unchanged. A source that cannot be read or a
// destination that cannot be written throws DosFault; a copy that fails once the destination
// was opened deletes it, so no partial file is left.
void COPYFILENOCHECK(std::string_view source, std::string_view destination);

// The copy in two steps, for a caller that looks at the source's length in between: opens
// source for reading as binary (never creating it; DosFault when it cannot) and returns its
// file number; then copies the open source's length bytes to destination and closes it.
int OPENCOPYSOURCE(std::string_view source);
void COPYOPENED(int src, int64_t length, std::string_view destination);
