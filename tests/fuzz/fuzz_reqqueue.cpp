// Request queue lines and the queue's rewrites: the first line of the input is the caller's
// name, the rest is freqfile.lst. Splitting and classifying never fail; a new record's line
// splits back into its fields; D's and Q's purges never touch another caller's records and
// the filler's results keep every line.
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "requests/queue.h"
#include "session/values.h"
#include "tests/fuzz/fuzzhome.h"

namespace {

size_t countOthers(const std::vector<std::string>& lines, const std::string& me)
{
    size_t n = 0;
    for (const std::string& l : lines)
        if (l.find('|') != std::string::npos && !CALLERREQUEST(l, me)) ++n;
    return n;
}

std::string join(const std::vector<std::string>& lines)
{
    std::string t;
    for (const std::string& l : lines) t += l + "\r\n";
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines = fuzz::LINES(data, size);
    if (lines.empty()) return 0;
    const std::string me = lines.front();
    lines.erase(lines.begin());
    // Lines as the queue's reader gives them back: a ^Z ends the file, CR LF ends a line.
    for (std::string& l : lines) {
        if (l.find('\x1a') != std::string::npos) l.clear();
        if (l.find('\r') != std::string::npos) l.clear();
    }

    for (const std::string& l : lines) {
        const RequestRecord r = SPLITREQUEST(l);
        (void)REQUESTSTATE(l);
        for (const std::string* f : {&r.Owner, &r.Date, &r.CdTitle, &r.FileName, &r.Status})
            fuzz::CHECK(f->find('|') == std::string::npos, "no field holds the separator");
        if (REQUESTFIELDOK(r.Owner) && REQUESTFIELDOK(r.CdTitle) && REQUESTNAMEOK(r.FileName)) {
            const std::string made = REQUESTLINE(r.Owner, r.Date, r.CdTitle, r.FileName);
            const RequestRecord back = SPLITREQUEST(made);
            fuzz::CHECK(back.Owner == BLANKCONTROLS(r.Owner) && back.Date == r.Date &&
                            back.CdTitle == r.CdTitle && back.FileName == r.FileName &&
                            back.Status.empty() && REQUESTSTATE(made) == RequestState::Pending,
                        "a new record splits back into its fields");
        }
    }
    if (!REQUESTFIELDOK(me)) return 0;

    fuzz::HOME();
    const std::string text = join(lines);
    const size_t others = countOthers(lines, me);
    auto load = [&] {
        fuzz::WRITE(QueueFile, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };

    load();
    PURGENOTFOUND(me);
    fuzz::CHECK(countOthers(READQUEUE(), me) == others, "Q keeps every other caller's record");

    load();
    PURGECOLLECTED(me, lines);
    fuzz::CHECK(countOthers(READQUEUE(), me) == others, "D keeps every other caller's record");

    load();
    std::vector<std::pair<std::string, std::string>> results;
    for (const std::string& l : lines) results.emplace_back(l, "OK");
    APPLYFILLS(results, "");
    fuzz::CHECK(READQUEUE().size() == lines.size(), "the filler's results keep every line");
    return 0;
}
