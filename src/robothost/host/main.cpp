// krellix-robothost: runs one team's native robot library for Krellix, which
// starts it (robothost::HostProcess) and talks to it over descriptor 3 (Wire.h).

#include "robothost/Wire.h"
#include "robothost/host/BoardCopy.h"
#include "robothost/host/Confinement.h"

#include "krellix/CompiledScript.h"
#include "krellix/DynamicLibrary.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

using robothost::CallFailure;
using robothost::Message;
using robothost::WireError;
using robothost::WireReader;
using robothost::WireWriter;

// Freed when the library has used up the memory, so that the report can still be built.
char* memoryReserve = nullptr;

bool readFully(void* out, std::size_t size)
{
    auto* bytes = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t got = read(robothost::CHANNEL_FD, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The engine is gone when writing fails: so is our reason to live.
void writeFully(const WireWriter& frame)
{
    const std::uint8_t* bytes = frame.data();
    std::size_t size = frame.size();
    while (size > 0) {
        const ssize_t done = write(robothost::CHANNEL_FD, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            _exit(0);
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
}

bool readFrame(Message& type, std::vector<std::uint8_t>& payload)
{
    std::uint32_t header[2];
    if (!readFully(header, sizeof header) || header[1] > robothost::MAX_FRAME_SIZE)
        return false;
    type = static_cast<Message>(header[0]);
    payload.resize(header[1]);
    return readFully(payload.data(), payload.size());
}

[[noreturn]] void reportAndExit(Message type, std::uint32_t kind, std::int32_t robot, const std::string& text)
{
    WireWriter out;
    out.begin(type);
    out.u32(kind);
    if (type == Message::Failed)
        out.i32(robot);
    out.text(text.substr(0, robothost::MAX_REPORT_TEXT));
    out.finish();
    writeFully(out);
    // No destructor or exit handler of the library runs after its failure.
    _exit(0);
}

[[noreturn]] void fail(CallFailure kind, std::int32_t robot, const std::string& text)
{
    reportAndExit(Message::Failed, static_cast<std::uint32_t>(kind), robot, text);
}

void sendEmpty(Message type)
{
    WireWriter out;
    out.begin(type);
    out.finish();
    writeFully(out);
}

int serve()
{
    Message type{};
    std::vector<std::uint8_t> payload;
    if (!readFrame(type, payload) || type != Message::Start)
        return 2;
    std::uint32_t memoryMiB = 0;
    std::uint32_t cpuSeconds = 0;
    std::string path;
    std::string entryName;
    try {
        WireReader start(payload.data(), payload.size());
        const std::uint32_t version = start.u32();
        if (version != robothost::PROTOCOL_VERSION)
            fail(CallFailure::BadRequest, -1, "protocol version " + std::to_string(version) + " is not this host's");
        memoryMiB = start.u32();
        cpuSeconds = start.u32();
        path = start.text(robothost::MAX_PATH_TEXT);
        entryName = start.text(robothost::MAX_PATH_TEXT);
        start.expectEnd();
    } catch (const WireError& error) {
        fail(CallFailure::BadRequest, -1, error.what());
    }

    try {
        robothost::limitResources(memoryMiB, cpuSeconds);
        robothost::installBreachReport(true);
        robothost::enterLoadingSandbox();
    } catch (const std::exception& error) {
        fail(CallFailure::BadRequest, -1, std::string("the sandbox cannot be set up: ") + error.what());
    }

    // Never closed: the process ends with the library loaded.
    static krellix::DynamicLibrary library;
    if (!library.open(path))
        reportAndExit(Message::LoadFailed, static_cast<std::uint32_t>(robothost::LoadFailure::Library), -1,
                      library.getError());
    void* symbol = library.findSymbol(entryName);
    if (!symbol)
        reportAndExit(Message::LoadFailed, static_cast<std::uint32_t>(robothost::LoadFailure::Entry), -1,
                      library.getError());
    const auto entry = reinterpret_cast<robothost::EntryFunction>(symbol);

    try {
        // The library's constructors may have replaced the handler.
        robothost::installBreachReport(false);
        robothost::enterPlayingSandbox();
    } catch (const std::exception& error) {
        fail(CallFailure::BadRequest, -1, std::string("the sandbox cannot be set up: ") + error.what());
    }

    robothost::BoardCopy board;
    WireWriter reply;
    try {
        // Nothing of the library runs at exit: no destructors, no exit handlers.
        if (!readFrame(type, payload) || type != Message::Map)
            _exit(0);
        WireReader map(payload.data(), payload.size());
        board.setMap(map);
        sendEmpty(Message::Ready);

        while (readFrame(type, payload)) {
            if (type != Message::Turn)
                fail(CallFailure::BadRequest, -1, "unexpected message " + std::to_string(static_cast<int>(type)));
            WireReader turn(payload.data(), payload.size());
            board.playTurn(turn, reply, entry);
            writeFully(reply);
        }
    } catch (const std::bad_alloc&) {
        delete[] memoryReserve;
        memoryReserve = nullptr;
        fail(CallFailure::OutOfMemory, board.getFailedRobot(), "");
    } catch (const std::exception& error) {
        fail(board.getFailedRobot() >= 0 ? CallFailure::Exception : CallFailure::BadRequest, board.getFailedRobot(),
             error.what());
    } catch (...) {
        fail(CallFailure::Exception, board.getFailedRobot(), "an exception of unknown type");
    }
    _exit(0);
}

} // namespace

// Compiles the script source on standard input and says on standard output
// that the compiler came through; the engine times it.
int trialCompile()
{
    std::string source;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return 1;
        if (got == 0)
            break;
        source.append(buffer, static_cast<std::size_t>(got));
    }
    try {
        krellix::CompiledScript::compileTrial(source);
    } catch (const std::exception&) {
        return 1;
    }
    const char done = 1;
    return write(STDOUT_FILENO, &done, 1) == 1 ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--trial-compile") == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        return trialCompile();
    }
    if (argc != 2 || std::strcmp(argv[1], "--serve") != 0) {
        std::fputs("krellix-robothost runs native robot libraries for Krellix, which starts it itself.\n", stderr);
        return 2;
    }
    // Dies with the engine's thread that started it; a parent that is gone
    // already shows as the end of the channel.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    robothost::closeInheritedDescriptors();
    memoryReserve = new char[256 * 1024];
    return serve();
}
