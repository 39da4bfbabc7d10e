// HopDirx.cfg: the values the batch engine takes from it.
#include "catalog/hopengin.h"
#include "pc/dos/dos.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::HOME();
    fuzz::WRITE("HOPDIRX.CFG", data, size);
    try {
        for (const std::string& v : HOPDIRXCONFIG()) {
            fuzz::CHECK(v.empty() || v[0] != ';', "a comment is no value");
            fuzz::CHECK(v.empty() || v.back() != ' ', "values lose their trailing blanks");
        }
    } catch (const dos::DosFault&) {
        fuzz::CHECK(fuzz::LINES(data, size).size() > 200, "only more than 200 values fail");
    }
    // Reached after a fault as well. The fuzzer calls this function again and again in one
    // process, so no open DOS file may carry over to the next input, which writes HOPDIRX.CFG
    // anew.
    dos::CLOSEALL();
    return 0;
}
