// Command lines of batch files as the command interpreter splits off their redirections:
// what remains holds no redirection sign, and every name taken is a whole word.
#include "outside/command.h"
#include "tests/fuzz/fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const std::string& line : fuzz::LINES(data, size)) {
        std::string rest;
        outside::Redirection r;
        if (!outside::TAKEREDIRECTIONS(line, rest, r)) continue;
        fuzz::CHECK(rest.find_first_of("<>") == std::string::npos, "no sign left in the rest");
        for (const std::string* n : {&r.In, &r.Out})
            fuzz::CHECK(n->find_first_of(" \t<>") == std::string::npos,
                        "a redirection name is one word");
        fuzz::CHECK(r.HasIn || r.In.empty(), "an input name only with an input redirection");
    }
    return 0;
}
