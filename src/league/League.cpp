/*
 * Checks and plays leagues. prepare loads short game descriptions in throwaway sessions: the
 * configuration, then each map, then each program. Programs that fail move to the excluded list,
 * and a fingerprint is stamped from the definition and the files it names. A League then builds
 * one description per scheduled game of its shard, plays them through one Tournament and turns
 * each result into a GameRecord with the same index.
 */
#include "league/League.h"

#include "krellix/GameSession.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace league {

namespace {

// FNV-1a, 64 bits.
class Digest {
public:
    void add(const std::string& text)
    {
        for (char c : text) {
            // Each byte is folded in and then the state is multiplied, so order matters. Adding a
            // text in pieces gives the same digest as adding it whole.
            value ^= static_cast<unsigned char>(c);
            value *= 0x100000001b3ull;
        }
    }
    std::string hex() const
    {
        char text[17];
        std::snprintf(text, sizeof text, "%016" PRIx64, value);
        return text;
    }

private:
    std::uint64_t value = 0xcbf29ce484222325ull;
};

// The digest of a file's contents, or "-" when it cannot be read (a built-in
// program's name).
std::string contentDigest(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "-";
    Digest digest;
    char buffer[65536];
    // The last read of a file that is not a multiple of the buffer size fails but still sets
    // gcount, so the tail is hashed. The loop ends when a read yields nothing.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        digest.add(std::string(buffer, static_cast<std::size_t>(in.gcount())));
    return digest.hex();
}

void requireWord(const std::string& what, const std::string& word)
{
    // Game descriptions are lines of words, as in "team A program", so a name holding white space
    // would split into other words. An empty name is refused too.
    const bool hasSpace =
        std::any_of(word.begin(), word.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    if (word.empty() || hasSpace)
        throw std::invalid_argument(what + " must be one word without white space: '" + word + "'");
}

// Loads a description in a fresh session and throws what loading throws.
void load(const std::string& description, const std::string& name, const krellix::NativeLibrarySettings& native)
{
    krellix::GameSession session(0);
    session.setNativeLibrarySettings(native);
    session.setLog(nullptr);
    session.setPlacementSeed(0);
    std::istringstream in(description);
    session.loadWorld(in, name);
}

} // namespace

std::string League::fingerprintOf(const LeagueDefinition& definition)
{
    Digest digest;
    // The tag line starts every digest, and each entry ends in a newline, so one entry's values
    // cannot run into the next entry's words.
    digest.add("krellix-league 1\n");
    digest.add("config " + definition.configFile + " " +
               (definition.configFile.empty() ? "-" : contentDigest(definition.configFile)) + "\n");
    for (const std::string& program : definition.programs)
        digest.add("program " + program + " " + contentDigest(program) + "\n");
    for (const ExcludedProgram& excluded : definition.excluded)
        digest.add("excluded " + excluded.program + "\n");
    for (const LeagueMap& map : definition.maps)
        digest.add("map " + map.getName() + " " + (map.isFile() ? contentDigest(map.getName()) : "-") + "\n");
    digest.add("seeds " + std::to_string(definition.seedsPerPairing) + " from " + std::to_string(definition.firstSeed) +
               " turns " + std::to_string(definition.maxTurns) + "\n");
    return digest.hex();
}

LeagueDefinition League::prepare(LeagueDefinition requested, const krellix::NativeLibrarySettings& native)
{
    for (const std::string& program : requested.programs) {
        requireWord("A program", program);
        if (std::count(requested.programs.begin(), requested.programs.end(), program) > 1)
            throw std::invalid_argument("Program " + program + " is given twice");
    }
    if (!requested.configFile.empty())
        requireWord("A configuration file", requested.configFile);
    for (const LeagueMap& map : requested.maps)
        requireWord("A map", map.getName());
    if (requested.maps.empty())
        throw std::invalid_argument("A league needs at least one map");
    if (requested.seedsPerPairing == 0)
        throw std::invalid_argument("A league needs at least one seed per pairing");
    // The size check also runs before any loading, so an oversized league fails without loading a
    // file.
    const std::string tooLarge = requested.checkSize();
    if (!tooLarge.empty())
        throw std::invalid_argument(tooLarge);

    const std::string config = requested.configFile.empty() ? "" : "config " + requested.configFile + "\n";
    // The configuration is tried first, with two teams of bot and a small generated map, so its
    // errors are reported as the configuration's rather than as every map's.
    load(config + "team A bot\nteam B bot\nrmap 4 4 2 0\n", "the league's configuration", native);
    for (const LeagueMap& map : requested.maps) {
        try {
            load(config + "team A bot\nteam B bot\n" + map.statement() + "\n", "map " + map.getName(), native);
        } catch (const std::exception& error) {
            // The map's name is prefixed so the error says which map failed. Unlike a bad program,
            // a bad map ends the preparation.
            throw std::runtime_error("Map " + map.getName() + ": " + error.what());
        }
    }

    // The copy keeps maps, configuration, seeds and any excluded entries, and programs are
    // refilled in their order. With a, b, c where b fails, programs becomes a, c and excluded
    // gains b with its message.
    LeagueDefinition prepared = requested;
    prepared.programs.clear();
    for (const std::string& program : requested.programs) {
        try {
            load(config + "team A " + program + "\nteam B bot\nrmap 4 4 0 0\n", "program " + program, native);
            prepared.programs.push_back(program);
        } catch (const std::exception& error) {
            prepared.excluded.push_back(ExcludedProgram{program, error.what()});
        }
    }
    // Fewer than two leaves no pairing to play.
    if (prepared.programs.size() < 2)
        throw std::runtime_error("A league needs at least two programs that load; " +
                                 std::to_string(prepared.programs.size()) + " of " +
                                 std::to_string(requested.programs.size()) + " did");
    // Hashed after exclusion, so only programs that load contribute their contents.
    prepared.fingerprint = fingerprintOf(prepared);
    return prepared;
}

namespace {

krellix::TournamentSettings tournamentSettings(const LeagueDefinition& definition, int jobs,
                                               const krellix::NativeLibrarySettings& native)
{
    krellix::TournamentSettings settings;
    settings.jobs = jobs;
    settings.native = native;
    settings.maxTurns = definition.maxTurns;
    return settings;
}

} // namespace

// The tournament's settings read definition, which is declared before tournament and so is already
// moved in when that initialiser runs.
League::League(LeagueDefinition value, std::optional<Shard> part, int jobs,
               const krellix::NativeLibrarySettings& native)
    : definition(std::move(value)), shard(part), tournament(tournamentSettings(definition, jobs, native))
{
}

std::uint64_t League::getGameCount() const
{
    const std::uint64_t total = definition.getGameCount();
    return shard ? shard->gameCount(total) : total;
}

LeagueResults League::run(const std::function<void(int, int)>& progress)
{
    const LeagueSchedule schedule = definition.schedule();
    const std::vector<std::string> names = definition.teamNames();
    // A shard plays every count-th index starting from its own: shard 1 of 3 in a 10-game league
    // plays 1, 4 and 7.
    const std::uint64_t first = shard ? shard->index : 0;
    const std::uint64_t step = shard ? shard->count : 1;

    // indices is kept in step with toPlay and later paired by position with what play returns, so
    // each record gets its schedule index.
    std::vector<std::uint64_t> indices;
    std::vector<krellix::TournamentGame> toPlay;
    for (std::uint64_t index = first; index < schedule.getGameCount(); index += step) {
        const ScheduledGame game = schedule.game(index);
        krellix::TournamentGame played;
        played.gameFile = "league game " + std::to_string(index);
        played.description = definition.describe(game, names);
        played.seed = game.seed;
        indices.push_back(index);
        toPlay.push_back(std::move(played));
    }
    const std::vector<krellix::TournamentGame> played = tournament.play(std::move(toPlay), progress);

    LeagueResults results;
    results.definition = definition;
    results.shard = shard;
    // Read after play returns, so a stop requested during play marks the results as interrupted.
    results.interrupted = tournament.isStopRequested();
    results.games.reserve(played.size());
    for (std::size_t i = 0; i < played.size(); ++i)
        results.games.push_back(GameRecord::fromTournamentGame(indices[i], played[i]));
    return results;
}

} // namespace league
