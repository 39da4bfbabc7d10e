// The host's processes as the DOS layer uses them: the program's own file, its replacement
// by another, children started with their descriptors and environment, watched and reaped,
// and the sysop's shell on a terminal. Results are errno-style (>= 0, or a negative errno).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The path of the running program's file; "" when it cannot be told.
std::string SELFPATH();
// Whether path is a regular file this program may run.
bool RUNNABLE(const std::string& path);
// The whole environment, "NAME=value" each.
std::vector<std::string> ENVIRONMENT();

// Replaces the program by path with argv (nullptr-ended), keeping the environment and
// every descriptor that is not close-on-exec. Returns only when that fails: -errno.
int EXECPROGRAM(const std::string& path, char* const argv[]);

// A pipe, both ends close-on-exec: 0, or -errno.
int PIPE(int fds[2]);
// Asks for a pipe's buffer to hold bytes (as much as the system grants).
void PIPEROOM(int fd, int bytes);
// A duplicate of fd numbered lowest or above that children inherit, or -errno.
int DUPINHERITED(int fd, int lowest);
// Waits at most ms for fd to have input: 0 at the time-out, else the bits of Ready (a read
// then does not block), or -errno (-EINTR when a signal came).
enum Ready : int { ReadyIn = 1, ReadyHungUp = 2 };
int WAITINPUT(int fd, int ms);

// A child, and a descriptor that becomes readable when it ends (-1 on kernels without one).
struct Child {
    int Pid = -1;
    int EndFd = -1;
};
// Starts path with argv and envp (nullptr-ended): standard input from the null device,
// standard output and error on out. The child ends with this process however it ends
// (SIGKILL included): the kernel kills it when its parent dies. 0, or -errno when it cannot
// be started (its exec error included).
// For a child just forked from parent, before its exec: the child gets signal sig when its
// parent dies, however the parent ends (SIGKILL included), so that nothing a program started
// outlives it. A child whose parent is gone already ends here.
void DIEWITHPARENT(int parent, int sig);

int SPAWNCHILD(const std::string& path, char* const argv[], char* const envp[], int out,
               Child& child);
// Sleeps at most us microseconds, less when the child ends meanwhile (then true; always
// false without an EndFd).
bool CHILDENDWAIT(const Child& child, int64_t us);
// Reaps the child when it has ended (wait: waits for its end): 1 with its exit code in code
// (128 + n for a child killed by signal n, -1 for another end), 0 while it runs (not wait),
// or -errno.
int CHILDREAP(const Child& child, bool wait, int& code);
void CHILDKILL(const Child& child);  // SIGKILL
void CHILDRELEASE(Child& child);     // closes EndFd (the child reaped or not)

// Runs program (without arguments) on the terminal fd: its standard input, output and
// error, and its controlling terminal unless fd is this program's own already. The child
// gets the default signals and no blocked ones, and is hung up when this program dies;
// here the interrupt keys (SIGINT, SIGQUIT) do nothing until it ends. Returns its exit code
// (as CHILDREAP), or -errno when it cannot be started.
int RUNONTERMINAL(const std::string& program, int fd);

}  // namespace host
