/*
 * Checks a native robot library once in a short-lived robot host, and gives each team a sandboxed
 * batch that runs it. startHost spawns a host and sends Start with the protocol version, the
 * memory and CPU limits, the path and the entry name. awaitLoad then reads the host's first answer
 * and sorts it into ready, refused or failed. The constructor runs both with a Map of no cells,
 * and startTeam hands the library to SandboxedTeam, which uses the same two functions for each
 * team.
 */
#include "robothost/SandboxedLibrary.h"

#include "robothost/FailureCause.h"
#include "robothost/SandboxedTeam.h"

#include "krellix/DLLScript.h"

namespace robothost {

std::unique_ptr<HostProcess> startHost(const SandboxedLibrary& library, const std::string& label)
{
    // The label is the owner named in HostProcess's note on dropped output: the library path for
    // the trial load, the team's description for a team's host.
    auto host = std::make_unique<HostProcess>(library.getHostExecutable(), label);
    WireWriter start;
    start.begin(Message::Start);
    start.u32(PROTOCOL_VERSION);
    start.u32(static_cast<std::uint32_t>(library.getSettings().memoryMiB));
    start.u32(static_cast<std::uint32_t>(library.getSettings().cpuSeconds));
    start.text(library.getPath());
    start.text(library.getEntryName());
    start.finish();
    // A host that cannot take this much is broken: the first answer says so.
    host->send(start, Clock::now() + std::chrono::milliseconds(library.getSettings().loadDeadlineMs));
    return host;
}

LoadOutcome awaitLoad(HostProcess& host, Clock::time_point deadline, const krellix::NativeLibrarySettings& settings)
{
    LoadOutcome outcome;
    Message type{};
    std::vector<std::uint8_t> payload;
    std::string problem;
    const HostProcess::Status status =
        host.receive(type, payload, 2 * sizeof(std::uint32_t) + MAX_REPORT_TEXT, deadline, problem);
    // A time-out, a closed channel or a bad frame leaves result at its default Failed, with
    // causeOfEnd's wording of what happened while loading.
    if (status != HostProcess::Status::Done) {
        outcome.text = causeOfEnd(host, status, problem, Phase::Loading, settings);
        return outcome;
    }
    try {
        WireReader in(payload.data(), payload.size());
        switch (type) {
        case Message::Ready:
            in.expectEnd();
            outcome.result = LoadOutcome::Result::Ready;
            return outcome;
        case Message::LoadFailed: {
            const std::uint32_t kind = in.u32();
            if (kind != static_cast<std::uint32_t>(LoadFailure::Library) &&
                kind != static_cast<std::uint32_t>(LoadFailure::Entry))
                throw WireError("unknown kind of loading failure");
            outcome.refusal = static_cast<LoadFailure>(kind);
            outcome.text = printable(in.text(MAX_REPORT_TEXT));
            in.expectEnd();
            outcome.result = LoadOutcome::Result::Refused;
            host.end();
            return outcome;
        }
        // Breach and Failed also keep result at its default Failed; their payload is put into
        // words by the FailureCause helpers before the host is ended.
        case Message::Breach:
            outcome.text = causeOfBreach(payload);
            host.end();
            return outcome;
        case Message::Failed:
            outcome.text = causeOfFailure(payload, settings);
            host.end();
            return outcome;
        default:
            throw WireError("unexpected message while loading");
        }
    } catch (const WireError& error) {
        // A malformed payload or an unexpected message is worded as an Invalid frame would be.
        outcome.text = causeOfEnd(host, HostProcess::Status::Invalid, error.what(), Phase::Loading, settings);
        return outcome;
    }
}

SandboxedLibrary::SandboxedLibrary(const std::string& libraryPath, const std::string& entry,
                                   const krellix::NativeLibrarySettings& chosen)
    : path(libraryPath), entryName(entry), settings(chosen), hostExecutable(findHostExecutable())
{
    // One deadline covers both sending Map and waiting for the answer, so a slow send leaves less
    // time to load.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(settings.loadDeadlineMs);
    const std::unique_ptr<HostProcess> host = startHost(*this, path);
    // No board: the host only loads the library.
    WireWriter map;
    map.begin(Message::Map);
    map.u32(0);
    map.finish();
    host->send(map, deadline);
    const LoadOutcome outcome = awaitLoad(*host, deadline, settings);
    switch (outcome.result) {
    case LoadOutcome::Result::Ready:
        valid = true;
        break;
    case LoadOutcome::Result::Refused:
        if (outcome.refusal == LoadFailure::Library)
            krellix::DLLScript::printLibraryFailure(path, outcome.text);
        else
            krellix::DLLScript::printEntryFailure(path, entryName, outcome.text);
        break;
    // The library stays valid: each SandboxedTeam then finds loadFailure non-empty and forfeits
    // with this text without starting a host.
    case LoadOutcome::Result::Failed:
        valid = true;
        loadFailure = outcome.text;
        break;
    }
}

std::unique_ptr<krellix::TeamBatch> SandboxedLibrary::startTeam(const krellix::Team& team, const krellix::GameMap& map)
{
    return std::make_unique<SandboxedTeam>(*this, team, map);
}

} // namespace robothost
