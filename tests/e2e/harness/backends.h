// The three serial back ends a caller's line can come through, for tests run once on each:
// the session configuration's interface (line 5) and channel (line 8), and the variable
// that names the line's endpoint.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace e2e {

struct Backend {
    const char* Name;
    const char* Interface;  // session configuration line 5
    const char* Channel;    // line 8: the DigiBoard channel or the INT 14h port
    const char* LineVar;
};
inline void PrintTo(const Backend& b, std::ostream* os) { *os << b.Name; }

inline constexpr Backend Backends[] = {
    {"Uart", "STANDARD", "0", "PC_COM1"},
    {"DigiBoard", "DIGIBOARD", "3", "PC_DIGI3"},
    {"Int14", "INT14/EBIOS", "2", "PC_INT14_2"},
};

// The test name of an instance: the back end's name.
inline std::string BACKENDNAME(const ::testing::TestParamInfo<Backend>& i) { return i.param.Name; }

}  // namespace e2e
