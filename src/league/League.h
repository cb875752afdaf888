#pragma once

#include "league/LeagueResults.h"

#include "krellix/Tournament.h"

#include <functional>
#include <optional>

namespace league {

// Plays a league, or one shard of it, as a tournament of game descriptions
// built in memory, one per scheduled game.
class League {
public:
    // Checks the configuration and every map, and loads every program once
    // in a session of its own: a program that fails to load is left out with
    // its error. Fills in the fingerprint. Throws std::invalid_argument for
    // program, map or configuration names no game description can hold, and
    // std::runtime_error when the configuration or a map cannot be used or
    // fewer than two programs load.
    // Native libraries are loaded as native says (sandboxed by default).
    static LeagueDefinition prepare(LeagueDefinition requested,
                                    const krellix::NativeLibrarySettings& native = krellix::NativeLibrarySettings());
    // A digest of the definition and of the contents of the files it names.
    static std::string fingerprintOf(const LeagueDefinition& definition);

    // jobs: games played at the same time, at least 1; native: how the
    // games run native robot libraries.
    League(LeagueDefinition definition, std::optional<Shard> shard, int jobs,
           const krellix::NativeLibrarySettings& native = krellix::NativeLibrarySettings());

    // Games this league (or shard) plays.
    std::uint64_t getGameCount() const;
    // Plays them; progress(done, total) as for a tournament.
    LeagueResults run(const std::function<void(int, int)>& progress = {});
    // Safe from a signal handler: ends the games in progress at their next
    // turn and starts no other.
    void requestStop() { tournament.requestStop(); }

private:
    LeagueDefinition definition;
    std::optional<Shard> shard;
    krellix::Tournament tournament;
};

} // namespace league
