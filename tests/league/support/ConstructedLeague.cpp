/*
 * Builds a league's results without playing any game. The definition has four programs, one
 * excluded program, two maps and three seeds, and each scheduled game gets one record whose
 * outcome, turns and error follow fixed rules on its index. shardOf cuts that whole into the games
 * one shard would play.
 */
#include "support/ConstructedLeague.h"

namespace league::test {

using Outcome = GameRecord::Outcome;

LeagueResults constructedLeague()
{
    LeagueResults results;
    LeagueDefinition& definition = results.definition;
    definition.programs = {"bot", "smartbot", "robots/Gr\xc3\xbcn\"<b>&.as", "robots/strong.so"};
    definition.excluded = {{"robots/broken.as", "robots/broken.as(3, 1) : ERR  : Expected ';'"}};
    definition.maps = {LeagueMap::parse("12x10"), LeagueMap::parse("30x20:4:2")};
    definition.configFile = "examples/configs/standard.cfg";
    definition.seedsPerPairing = 3;
    // Three seeds from here run past the 32-bit maximum and wrap to 0.
    definition.firstSeed = 4294967294u;
    definition.maxTurns = 400;
    definition.fingerprint = "0123456789abcdef";
    const LeagueSchedule schedule = definition.schedule();
    for (std::uint64_t index = 0; index < schedule.getGameCount(); ++index) {
        const ScheduledGame game = schedule.game(index);
        GameRecord record;
        record.index = index;
        // index * 7 is taken modulo 300 before 50 is added, so turns run from 50 to 349.
        record.turns = static_cast<std::int32_t>(50 + index * 7 % 300);
        // Program 3 is tested first, so its wins override the draw and not-loaded rules. Index 61
        // lies in pair 2-3, which fills games 60 to 71.
        if (game.first == 3 || game.second == 3) {
            // The strong library wins all but one game, which fails.
            record.outcome = index == 61 ? Outcome::Failed : Outcome::Won;
            record.winnerSide = index == 61 ? -1 : (game.first == 3 ? 0 : 1);
            if (index == 61)
                record.error = "Team strong (robots/strong.so) stopped the game in turn 3: direction out of range: 99";
        } else if (index % 5 == 0) {
            record.outcome = Outcome::Draw;
            record.turns = 400;
        } else if (index % 11 == 0) {
            record.outcome = Outcome::NotLoaded;
            record.turns = 0;
            record.error = "Can't find free cell";
        } else {
            record.outcome = Outcome::Won;
            record.winnerSide = static_cast<int>(index % 3 == 0);
        }
        results.games.push_back(record);
    }
    return results;
}

LeagueResults shardOf(const LeagueResults& whole, Shard shard)
{
    // Copying the whole keeps the definition and every other field; only the shard and the games
    // change.
    LeagueResults part = whole;
    part.shard = shard;
    part.games.clear();
    for (const GameRecord& game : whole.games)
        if (shard.holds(game.index))
            part.games.push_back(game);
    return part;
}

} // namespace league::test
