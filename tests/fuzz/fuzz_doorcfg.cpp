// TARN2DOR.CFG: the 17 slots, the node directory and the per-node names made from them.
#include "door/config.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::HOME();
    const std::string path = fuzz::WRITE("TARN2DOR.CFG", data, size);
    READDOORCONFIG(path);
    const int node = size > 0 ? data[0] : 0;
    const std::string dir = NODEDIRFOR(DoorConfig.TempDirSpec, node);
    fuzz::CHECK(dir.size() >= DoorConfig.TempDirSpec.size(), "node directory keeps the spec");
    NODEFILENAME(DoorConfig.ZipCommentFile, node);
    LEADVALUE(DoorConfig.HomeDir);
    return 0;
}
