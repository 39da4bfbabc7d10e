#include "tests/e2e/utilities/tools.h"

#include "tests/e2e/harness/files.h"

namespace tooltest {

ToolRun TOOL(std::string prog, std::string tail, std::string cwd)
{
    ToolRun r;
    r.Prog = std::move(prog);
    r.Tail = std::move(tail);
    r.Cwd = std::move(cwd);
    return r;
}

std::unique_ptr<e2e::Program> RUNTOOL(e2e::BbsHome& home, const ToolRun& run)
{
    home.CurDrive = 'C';
    home.CurDir['C'] = run.Cwd;
    e2e::Options o;
    o.Path = e2e::BIN(run.Prog);
    if (!run.Tail.empty()) o.Args = {run.Tail};
    o.Line = e2e::LineKind::None;
    o.Console = run.Stdin ? e2e::ConsoleKind::None : e2e::ConsoleKind::Pty;
    if (run.Stdin) {
        static int n = 0;
        o.StdinFile = home.Root() + "/stdin-" + std::to_string(++n);
        e2e::SPIT(o.StdinFile, *run.Stdin);
    }
    o.ClockScale = run.ClockScale;
    o.Env = run.Env;
    return std::make_unique<e2e::Program>(home, o);
}

::testing::AssertionResult RUNTOEND(e2e::BbsHome& home, const ToolRun& run, ToolOutput* out)
{
    auto p = RUNTOOL(home, run);
    ::testing::AssertionResult ended = p->WaitExit();
    // Filled before the checks, so a caller has the output of a failed run too.
    if (out) *out = ToolOutput{p->Console().All(), p->Log()};
    if (!ended) return ended;
    if (p->ExitCode() != 0)
        return ::testing::AssertionFailure() << run.Prog << " ended with " << p->ExitCode() << "\n"
                                             << p->Console().Dump() << p->Log();
    return ::testing::AssertionSuccess();
}

}  // namespace tooltest
