/*
 * Confines the host process that runs a library. It sets resource limits, closes inherited
 * descriptors, installs a SIGSYS handler that reports a forbidden system call to the engine, and
 * loads two seccomp filters. The loading filter allows read-only file access so the library can be
 * opened. The playing filter, stacked on top of it, narrows reading to standard input and the
 * channel. A call with no rule traps with SIGSYS, which the handler turns into a Breach frame
 * before the process dies, while calls listed as refused fail with EPERM. enterLoadingSandbox sets
 * no_new_privs, which the playing filter relies on, so it must come first.
 */
#include "robothost/host/Confinement.h"

#include "robothost/Wire.h"

#include <fcntl.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace robothost {

namespace {

// Read by the handler as the Breach frame's last value and set by installBreachReport, so the
// report tells whether the breach happened while loading.
volatile sig_atomic_t reportLoading = 1;

// Async-signal-safe: raw system calls only, all of them allowed by both filters.
void reportBreach(int, siginfo_t* info, void*)
{
    // The header (type, payload length 8) followed by the system call number and the loading flag:
    // one 16-byte frame.
    const std::uint32_t frame[4] = {static_cast<std::uint32_t>(Message::Breach), 8,
                                    static_cast<std::uint32_t>(info->si_syscall),
                                    static_cast<std::uint32_t>(reportLoading)};
    const char* bytes = reinterpret_cast<const char*>(frame);
    std::size_t left = sizeof frame;
    while (left > 0) {
        const long written = syscall(SYS_write, CHANNEL_FD, bytes, left);
        // A failed or closed channel ends the attempt; the process dies below either way.
        if (written <= 0)
            break;
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
    // The handler reset itself (SA_RESETHAND): the signal, pending until it
    // returns, then kills the process with the default action.
    syscall(SYS_tgkill, syscall(SYS_getpid), syscall(SYS_gettid), SIGSYS);
}

void setLimit(int resource, rlim_t value)
{
    const rlimit limit{value, value};
    if (setrlimit(resource, &limit) != 0)
        throw std::runtime_error(std::string("setrlimit failed: ") + std::strerror(errno));
}

class Filter {
public:
    // Any call without a rule traps with SIGSYS.
    Filter() : context(seccomp_init(SCMP_ACT_TRAP))
    {
        if (!context)
            throw std::runtime_error("cannot create a system call filter");
    }
    ~Filter() { seccomp_release(context); }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    void allow(std::initializer_list<int> calls)
    {
        for (int call : calls)
            add(SCMP_ACT_ALLOW, call, 0, nullptr);
    }
    void refuse(std::initializer_list<int> calls)
    {
        for (int call : calls)
            add(SCMP_ACT_ERRNO(EPERM), call, 0, nullptr);
    }
    // Allowed when the first argument is one of the values.
    void allowOn(int call, std::initializer_list<scmp_datum_t> values)
    {
        for (scmp_datum_t value : values) {
            // One rule per value. Rules for the same call act as alternatives, so any one of the
            // listed first arguments is allowed.
            const scmp_arg_cmp comparison = SCMP_A0(SCMP_CMP_EQ, value);
            add(SCMP_ACT_ALLOW, call, 1, &comparison);
        }
    }
    // Allowed when the argument, masked, equals the value.
    void allowMasked(int call, unsigned argument, scmp_datum_t mask, scmp_datum_t value)
    {
        const scmp_arg_cmp comparison{argument, SCMP_CMP_MASKED_EQ, mask, value};
        add(SCMP_ACT_ALLOW, call, 1, &comparison);
    }

    void keepPrivilegesUnchanged()
    {
        // Clearing this attribute stops seccomp_load from setting no_new_privs itself through
        // prctl, which the loading filter refuses.
        if (seccomp_attr_set(context, SCMP_FLTATR_CTL_NNP, 0) != 0)
            throw std::runtime_error("cannot configure the system call filter");
    }

    void load()
    {
        const int error = seccomp_load(context);
        if (error != 0)
            throw std::runtime_error(std::string("cannot load the system call filter: ") + std::strerror(-error));
    }

private:
    void add(std::uint32_t action, int call, unsigned count, const scmp_arg_cmp* comparisons)
    {
        const int error = seccomp_rule_add_array(context, action, call, count, comparisons);
        if (error != 0)
            throw std::runtime_error(std::string("cannot add a system call rule: ") + std::strerror(-error));
    }

    scmp_filter_ctx context;
};

// What both phases allow: memory, time, the exchange on the channel, output,
// and the signals a process may send itself (abort, raise).
void allowComputing(Filter& filter)
{
    filter.allow({SCMP_SYS(close),
                  SCMP_SYS(mmap),
                  SCMP_SYS(munmap),
                  SCMP_SYS(mremap),
                  SCMP_SYS(mprotect),
                  SCMP_SYS(madvise),
                  SCMP_SYS(brk),
                  SCMP_SYS(futex),
                  SCMP_SYS(exit),
                  SCMP_SYS(exit_group),
                  SCMP_SYS(clock_gettime),
                  SCMP_SYS(clock_getres),
                  SCMP_SYS(clock_nanosleep),
                  SCMP_SYS(nanosleep),
                  SCMP_SYS(gettimeofday),
                  SCMP_SYS(time),
                  SCMP_SYS(sched_yield),
                  SCMP_SYS(getrandom),
                  SCMP_SYS(getpid),
                  SCMP_SYS(gettid),
                  SCMP_SYS(getppid),
                  SCMP_SYS(getuid),
                  SCMP_SYS(geteuid),
                  SCMP_SYS(getgid),
                  SCMP_SYS(getegid),
                  SCMP_SYS(rt_sigprocmask),
                  SCMP_SYS(rt_sigreturn),
                  SCMP_SYS(restart_syscall),
                  SCMP_SYS(getrusage),
                  SCMP_SYS(times)});
    filter.allowOn(SCMP_SYS(write), {STDOUT_FILENO, STDERR_FILENO, CHANNEL_FD});
    filter.allowOn(SCMP_SYS(writev), {STDOUT_FILENO, STDERR_FILENO, CHANNEL_FD});
    // The pid is fixed into the rules when the filter is built, so only signals aimed at this
    // process's pid pass.
    const auto self = static_cast<scmp_datum_t>(getpid());
    filter.allowOn(SCMP_SYS(tgkill), {self});
    filter.allowOn(SCMP_SYS(tkill), {self});
    filter.allowOn(SCMP_SYS(kill), {self});
}

} // namespace

void limitResources(std::uint32_t memoryMiB, std::uint32_t cpuSeconds)
{
    // The address-space limit in bytes; for example, 512 MiB gives 536870912.
    setLimit(RLIMIT_AS, static_cast<rlim_t>(memoryMiB) * 1024 * 1024);
    // SIGXCPU at the limit, SIGKILL a second later should it be ignored.
    const rlimit cpu{cpuSeconds, static_cast<rlim_t>(cpuSeconds) + 1};
    if (setrlimit(RLIMIT_CPU, &cpu) != 0)
        throw std::runtime_error(std::string("setrlimit failed: ") + std::strerror(errno));
    setLimit(RLIMIT_CORE, 0);
    setLimit(RLIMIT_FSIZE, 0);
    // Together these forbid new processes, file writes, locked memory and message queues, and
    // allow at most 64 descriptors.
    setLimit(RLIMIT_NPROC, 0);
    setLimit(RLIMIT_MEMLOCK, 0);
    setLimit(RLIMIT_MSGQUEUE, 0);
    setLimit(RLIMIT_NOFILE, 64);
}

void closeInheritedDescriptors()
{
    // Keeps descriptors 0 through CHANNEL_FD and closes every descriptor above them.
    syscall(SYS_close_range, CHANNEL_FD + 1, ~0U, 0);
}

void installBreachReport(bool loading)
{
    reportLoading = loading ? 1 : 0;
    struct sigaction action {};
    action.sa_sigaction = reportBreach;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSYS, &action, nullptr) != 0)
        throw std::runtime_error(std::string("cannot install the SIGSYS handler: ") + std::strerror(errno));
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, SIGSYS);
    // Unblocked so that the handler can run when a filter traps.
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
}

void enterLoadingSandbox()
{
    // Required before an unprivileged process may load a filter, and it carries over to the
    // playing filter.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        throw std::runtime_error(std::string("cannot set no_new_privs: ") + std::strerror(errno));
    Filter filter;
    allowComputing(filter);
    filter.allow({SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(lseek), SCMP_SYS(fstat),
                  SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2),
                  SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(getcwd), SCMP_SYS(fcntl), SCMP_SYS(rt_sigaction),
                  SCMP_SYS(sigaltstack), SCMP_SYS(uname), SCMP_SYS(sched_getaffinity), SCMP_SYS(getrlimit)});
    // Opening for reading only: no writing, creating, truncating or temporary files.
    const scmp_datum_t writing = O_ACCMODE | O_CREAT | O_TRUNC | __O_TMPFILE;
    // openat's flags are its third argument and open's its second; masked with the access-mode,
    // create, truncate and tmpfile bits, they must equal O_RDONLY.
    filter.allowMasked(SCMP_SYS(openat), 2, writing, O_RDONLY);
    filter.allowMasked(SCMP_SYS(open), 1, writing, O_RDONLY);
    // Reading limits, never setting them.
    filter.allowMasked(SCMP_SYS(prlimit64), 2, ~scmp_datum_t(0), 0);
    // The strict filter is loaded on top of this one.
    filter.allowOn(SCMP_SYS(seccomp), {SECCOMP_SET_MODE_FILTER});
    // These fail with EPERM rather than trapping, so a call to them does not end the process.
    filter.refuse({SCMP_SYS(ioctl), SCMP_SYS(prctl)});
    filter.load();
}

void enterPlayingSandbox()
{
    Filter filter;
    // Set already, and prctl is refused by now.
    filter.keepPrivilegesUnchanged();
    allowComputing(filter);
    // Reading is limited to standard input and the channel; reads of other descriptors, still
    // allowed by the loading filter, now trap.
    filter.allowOn(SCMP_SYS(read), {STDIN_FILENO, CHANNEL_FD});
    // Calls the loading phase allowed or refused now fail with EPERM instead of trapping.
    filter.refuse({SCMP_SYS(ioctl),        SCMP_SYS(fstat),
                   SCMP_SYS(newfstatat),   SCMP_SYS(statx),
                   SCMP_SYS(lseek),        SCMP_SYS(fcntl),
                   SCMP_SYS(rt_sigaction), SCMP_SYS(sigaltstack),
                   SCMP_SYS(uname),        SCMP_SYS(sched_getaffinity),
                   SCMP_SYS(getrlimit),    SCMP_SYS(prlimit64),
                   SCMP_SYS(sysinfo),      SCMP_SYS(getcwd),
                   SCMP_SYS(readlink),     SCMP_SYS(readlinkat),
                   SCMP_SYS(access),       SCMP_SYS(faccessat),
                   SCMP_SYS(faccessat2),   SCMP_SYS(prctl),
                   SCMP_SYS(rseq),         SCMP_SYS(set_robust_list),
                   SCMP_SYS(membarrier)});
    // Stacks on the loading filter; the kernel applies both, and the stricter action wins.
    filter.load();
}

} // namespace robothost
