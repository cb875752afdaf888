/*
 * Starts the robot host as a separate process and talks to it over a socket pair. The constructor
 * makes the socket pair and an output pipe, spawns the host with a fixed descriptor layout and an
 * empty environment, and makes both kept ends non-blocking. send and receive move framed messages
 * under deadlines and wait in waitFor, which also passes the host's stdout and stderr on to this
 * process's stderr, up to OUTPUT_LIMIT bytes. end kills and reaps the host once, drains what
 * output is left and closes both descriptors; the destructor calls it.
 */
#include "robothost/HostProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace robothost {

namespace {

constexpr const char* HOST_NAME = "krellix-robothost";

bool isExecutable(const std::string& path)
{
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

// readlink does not add a terminating NUL, so the returned length builds the string; an unreadable
// link gives an empty directory.
std::string runningProgramDirectory()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    const std::string path(buffer, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Owns the spawn file actions and attributes, so they are destroyed on every way out of spawnHost,
// throws included.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// For example, 2.4 ms left truncates to 2 and gives a 3 ms poll; waits are capped at one hour,
// after which waitFor polls again.
int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    // Rounded up, so that a wait never ends just before the deadline.
    return static_cast<int>(std::min<long long>(left + 1, 60 * 60 * 1000));
}

// Only the five messages a host may send pass; any other type makes receive report Invalid before
// the payload is read.
bool isHostMessage(std::uint32_t type)
{
    switch (static_cast<Message>(type)) {
    case Message::Ready:
    case Message::LoadFailed:
    case Message::TurnDone:
    case Message::Failed:
    case Message::Breach:
        return true;
    default:
        return false;
    }
}

} // namespace

// Search order: KRELLIX_ROBOTHOST if set and non-empty, which must be executable or the call
// throws rather than look further; then the running program's directory; then a path fixed at
// build time, if one is defined.
std::string findHostExecutable()
{
    if (const char* chosen = std::getenv("KRELLIX_ROBOTHOST"); chosen && *chosen) {
        if (!isExecutable(chosen))
            throw std::runtime_error(std::string("The robot host KRELLIX_ROBOTHOST=") + chosen +
                                     " is not an executable file");
        return chosen;
    }
    const std::string beside = runningProgramDirectory() + "/" + HOST_NAME;
    if (isExecutable(beside))
        return beside;
#ifdef KRELLIX_ROBOTHOST_BUILD_PATH
    if (isExecutable(KRELLIX_ROBOTHOST_BUILD_PATH))
        return KRELLIX_ROBOTHOST_BUILD_PATH;
#endif
    throw std::runtime_error(std::string("Can't find the robot host ") + HOST_NAME +
                             " next to the program: native robot libraries run in it (set KRELLIX_ROBOTHOST to "
                             "its path, or run them in process with the unsafe --trust-native)");
}

// Each descriptor entry maps a source in this process to a target number in the child; a negative
// source opens /dev/null at the target.
pid_t spawnHost(const std::string& executable, const std::string& mode, const std::vector<HostDescriptor>& descriptors)
{
    int highest = 0;
    for (const HostDescriptor& descriptor : descriptors)
        highest = std::max(highest, descriptor.target);
    // Sources among the targets are copied above them first, so that no dup2
    // in the child overwrites a descriptor it has still to copy.
    std::vector<int> copies;
    const auto closeCopies = [&] {
        for (int copy : copies)
            close(copy);
    };
    const auto fail = [&](int error) {
        closeCopies();
        throw std::runtime_error("Can't start the robot host " + executable + ": " + std::strerror(error));
    };
    SpawnSetup setup;
    for (const HostDescriptor& descriptor : descriptors) {
        if (descriptor.source < 0) {
            posix_spawn_file_actions_addopen(&setup.actions, descriptor.target, "/dev/null", O_RDWR, 0);
            continue;
        }
        // For example, targets 0 to 3 give highest 3: a source of 3 meant for target 1 is first
        // copied to 4 or above, so the dup2 onto 3 for another entry can't destroy it.
        int source = descriptor.source;
        if (source <= highest) {
            source = fcntl(descriptor.source, F_DUPFD_CLOEXEC, highest + 1);
            if (source < 0)
                fail(errno);
            copies.push_back(source);
        }
        posix_spawn_file_actions_adddup2(&setup.actions, source, descriptor.target);
    }
    // Every descriptor above the highest target is closed in the child, the copies among them, so
    // the host keeps only its targets.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, highest + 1);
    sigset_t signals;
    sigemptyset(&signals);
    // An empty mask for the child, so signals blocked in the spawning thread are not blocked in
    // the host.
    posix_spawnattr_setsigmask(&setup.attributes, &signals);
    // Dispositions the engine ignores (SIGPIPE, say) would otherwise be inherited.
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    posix_spawnattr_setsigdefault(&setup.attributes, &signals);
    // SETSID gives the host a new session and process group of its own, which end relies on to
    // kill the whole group.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = executable;
    std::string argument = mode;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    // The host starts with no environment variables at all.
    char* environment[] = {nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, executable.c_str(), &setup.actions, &setup.attributes, arguments, environment);
    if (error != 0)
        fail(error);
    // The copies are needed only until posix_spawn has run the file actions; here they are closed
    // on success, and fail closes them on error.
    closeCopies();
    return pid;
}

// stdout and stderr share one pipe. The child ends are closed in the parent after the spawn, so
// end-of-file and hangups arrive once the host's copies are gone.
HostProcess::HostProcess(const std::string& executable, const std::string& ownerLabel) : label(ownerLabel)
{
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        throw std::runtime_error(std::string("Can't start the robot host: ") + std::strerror(errno));
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        const int error = errno;
        close(sockets[0]);
        close(sockets[1]);
        throw std::runtime_error(std::string("Can't start the robot host: ") + std::strerror(error));
    }
    channel = sockets[0];
    output = pipeEnds[0];
    const auto closeChildEnds = [&] {
        close(sockets[1]);
        close(pipeEnds[1]);
    };
    try {
        pid = spawnHost(executable, "--serve",
                        {{-1, STDIN_FILENO},
                         {pipeEnds[1], STDOUT_FILENO},
                         {pipeEnds[1], STDERR_FILENO},
                         {sockets[1], CHANNEL_FD}});
    } catch (const std::runtime_error&) {
        closeChildEnds();
        close(channel);
        close(output);
        channel = output = -1;
        throw;
    }
    closeChildEnds();
    // Non-blocking, so send and readExactly get EAGAIN and wait in waitFor against a deadline
    // instead of blocking.
    fcntl(channel, F_SETFL, fcntl(channel, F_GETFL) | O_NONBLOCK);
    fcntl(output, F_SETFL, fcntl(output, F_GETFL) | O_NONBLOCK);
    // Large requests then leave in one go.
    const int bufferSize = 1 << 20;
    setsockopt(channel, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
}

HostProcess::~HostProcess()
{
    end();
}

// Only the first call does the work; later ones return the saved status. WNOHANG comes first, so a
// host that already exited is reaped without a kill and killed stays false.
int HostProcess::end()
{
    if (ended)
        return waitStatus;
    ended = true;
    if (pid > 0) {
        int status = 0;
        pid_t reaped = waitpid(pid, &status, WNOHANG);
        if (reaped == 0) {
            // The host runs alone in its process group; the group goes too.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            killed = true;
            do {
                reaped = waitpid(pid, &status, 0);
            } while (reaped < 0 && errno == EINTR);
        }
        // Status 0 is stored when waitpid fails.
        waitStatus = reaped == pid ? status : 0;
    }
    // Output is drained after the host is reaped, so its last writes still in the pipe are passed
    // on.
    if (output >= 0) {
        passOutputOn();
        close(output);
        output = -1;
    }
    if (channel >= 0) {
        close(channel);
        channel = -1;
    }
    return waitStatus;
}

// Reads until the pipe is empty or closed. At most OUTPUT_LIMIT bytes in all reach stderr, with
// one note at the first dropped byte: with a limit of 100, 90 passed and 30 read, 10 are written
// and 20 dropped.
void HostProcess::passOutputOn()
{
    char buffer[8192];
    for (;;) {
        const ssize_t got = read(output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        std::size_t length = static_cast<std::size_t>(got);
        if (outputPassed < OUTPUT_LIMIT) {
            const std::size_t shown = std::min(length, OUTPUT_LIMIT - outputPassed);
            ssize_t ignored = write(STDERR_FILENO, buffer, shown);
            (void)ignored;
            outputPassed += shown;
            length -= shown;
        }
        if (length > 0 && !outputCut) {
            outputCut = true;
            const std::string note =
                "\n[" + label + ": further output dropped after " + std::to_string(OUTPUT_LIMIT) + " bytes]\n";
            ssize_t ignored = write(STDERR_FILENO, note.data(), note.size());
            (void)ignored;
        }
    }
}

// Drains output while waiting, so the host doesn't stall on a full pipe. Returns true when the
// channel reports any event (hangups and errors included) or poll fails, and false at the
// deadline.
bool HostProcess::waitFor(short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd watched[2] = {{channel, events, 0}, {output, POLLIN, 0}};
        const int count = output >= 0 ? 2 : 1;
        const int ready = poll(watched, static_cast<nfds_t>(count), millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ready < 0;
        if (count == 2 && watched[1].revents) {
            passOutputOn();
            // The pipe is closed only after its last data is drained; later polls then watch the
            // channel alone.
            if (watched[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                close(output);
                output = -1;
            }
        }
        if (watched[0].revents)
            return true;
        // An output event alone loops back and polls again with the time left.
        if (Clock::now() >= deadline)
            return false;
    }
}

// Sends the whole frame, waiting for POLLOUT whenever the socket buffer is full. MSG_NOSIGNAL
// makes a closed peer an error, reported as Closed, instead of SIGPIPE.
HostProcess::Status HostProcess::send(const WireWriter& frame, Clock::time_point deadline)
{
    if (ended)
        return Status::Closed;
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t done = ::send(channel, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (done > 0) {
            sent += static_cast<std::size_t>(done);
            continue;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(POLLOUT, deadline))
                return Status::TimedOut;
            continue;
        }
        return Status::Closed;
    }
    return Status::Done;
}

// Fills out completely or says why not: a read of 0 means the host closed its end (Closed), and
// EAGAIN waits until the deadline (TimedOut).
HostProcess::Status HostProcess::readExactly(std::uint8_t* out, std::size_t size, Clock::time_point deadline)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t done = read(channel, out + got, size - got);
        if (done > 0) {
            got += static_cast<std::size_t>(done);
            continue;
        }
        if (done == 0)
            return Status::Closed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(POLLIN, deadline))
                return Status::TimedOut;
            continue;
        }
        return Status::Closed;
    }
    return Status::Done;
}

// The first eight header bytes hold the type and then the payload length, copied in this machine's
// byte order. Both are checked before the payload is read, so a bad frame never sizes the buffer
// beyond maxPayload.
HostProcess::Status HostProcess::receive(Message& type, std::vector<std::uint8_t>& payload, std::uint32_t maxPayload,
                                         Clock::time_point deadline, std::string& problem)
{
    if (ended)
        return Status::Closed;
    std::uint8_t header[FRAME_HEADER_SIZE];
    Status status = readExactly(header, sizeof header, deadline);
    if (status != Status::Done)
        return status;
    std::uint32_t rawType = 0;
    std::uint32_t length = 0;
    std::memcpy(&rawType, header, 4);
    std::memcpy(&length, header + 4, 4);
    if (!isHostMessage(rawType)) {
        problem = "unknown message type " + std::to_string(rawType);
        return Status::Invalid;
    }
    if (length > maxPayload) {
        problem = "message of " + std::to_string(length) + " bytes where at most " + std::to_string(maxPayload) +
                  " were expected";
        return Status::Invalid;
    }
    // On a timeout or close during the payload, payload keeps its new size with only part of it
    // filled.
    payload.resize(length);
    status = readExactly(payload.data(), length, deadline);
    if (status != Status::Done)
        return status;
    // type is set only on Done.
    type = static_cast<Message>(rawType);
    return Status::Done;
}

} // namespace robothost
