/*
 * Runs a catalogue tool in a prepared home and sets up or records the host files around it. Tests
 * build a tree first, give it dates or sizes, and call READONLY last, since later writes into it
 * would fail. A SNAPSHOT taken before and after a run shows by plain string comparison whether the
 * tool touched the tree.
 */
#include "tests/e2e/catalog/tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <sstream>

#include "tests/e2e/harness/files.h"

namespace cattest {

namespace fs = std::filesystem;

Ran RUN(e2e::BbsHome& home, const std::string& prog, std::vector<std::string> args,
        const std::string& input, std::vector<std::pair<std::string, std::string>> env)
{
    env.emplace_back("TZ", "UTC");
    return e2e::RUNHEADLESS(home, prog, std::move(args), std::move(env), input);
}

void SETDATE(const std::string& hostPath, int year, int month, int day)
{
    // tm counts years from 1900 and months from 0: March 1995 becomes 95 and 2.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    const time_t when = ::timegm(&t);
    utimbuf times{when, when};
    EXPECT_EQ(::utime(hostPath.c_str(), &times), 0) << hostPath;
}

void SPARSE(const std::string& hostPath, int64_t size)
{
    fs::create_directories(fs::path(hostPath).parent_path());
    const int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // On failure this leaves the function, so ftruncate and close never get a bad descriptor.
    ASSERT_GE(fd, 0) << hostPath;
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

void READONLY(const std::string& hostDir)
{
    for (const auto& e : fs::recursive_directory_iterator(hostDir))
        fs::permissions(e.path(),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    // The iterator doesn't yield the top directory itself, and without this new files could still
    // be made in it.
    fs::permissions(hostDir,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

std::string SNAPSHOT(const std::string& hostDir)
{
    std::vector<std::string> lines;
    for (const auto& e : fs::recursive_directory_iterator(hostDir)) {
        struct stat st;
        ::lstat(e.path().c_str(), &st);
        std::ostringstream l;
        // Nanoseconds are included so that a rewrite of the same size within one second still
        // shows.
        l << fs::relative(e.path(), hostDir).string() << ' ' << st.st_size << ' ' << std::oct
          << st.st_mode << std::dec << ' ' << st.st_mtime << '.' << st.st_mtim.tv_nsec;
        lines.push_back(l.str());
    }
    // Directory order is unspecified; sorting makes two snapshots comparable.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

std::string CRLF(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace cattest
