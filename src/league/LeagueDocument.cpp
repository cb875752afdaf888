/*
 * Writes league results as one JSON document and reads them back. write computes the standings and
 * emits, in a fixed key order, the definition, shard, interrupted flag, rating model, ratings,
 * head-to-head tallies, per-map tallies and every game record. read parses the text and, through
 * Reader, rebuilds only the definition, shard, interrupted flag and games, checking each game
 * against the schedule the definition yields. The derived sections are not read back. Each failure
 * surfaces as std::runtime_error naming the document.
 */
#include "league/LeagueDocument.h"

#include "league/LeagueStandings.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace league {

namespace {

using Json = nlohmann::ordered_json;

// Shown to a tenth; the fit's last digits are noise to a reader.
double tenths(double value)
{
    const double rounded = std::round(value * 10) / 10;
    // Rounding a small negative such as -0.04 yields -0.0; comparing it to zero turns it into
    // +0.0, so no "-0.0" is written.
    return rounded == 0 ? 0.0 : rounded;
}

double thousandths(double value)
{
    // A program with 2 points in 3 games is written with a score of 0.667.
    return std::round(value * 1000) / 1000;
}

Json tallyJson(const Tally& tally)
{
    return Json{{"wins", tally.wins}, {"draws", tally.draws}, {"losses", tally.losses}};
}

Json definitionJson(const LeagueDefinition& definition)
{
    Json excluded = Json::array();
    for (const ExcludedProgram& program : definition.excluded)
        excluded.push_back(Json{{"program", program.program}, {"error", program.error}});
    Json maps = Json::array();
    for (const LeagueMap& map : definition.maps)
        maps.push_back(map.getName());
    // An empty configuration is written as null, which the reader turns back into an empty string.
    // lastSeed is computed in 32 bits and wraps like the seeds: firstSeed 4294967295 with 2 seeds
    // gives 0. gamesPerPairing counts both sides of every map and seed.
    return Json{
        {"fingerprint", definition.fingerprint},
        {"programs", definition.programs},
        {"excluded", excluded},
        {"maps", maps},
        {"config", definition.configFile.empty() ? Json() : Json(definition.configFile)},
        {"seedsPerPairing", definition.seedsPerPairing},
        {"firstSeed", definition.firstSeed},
        {"lastSeed", static_cast<std::uint32_t>(definition.firstSeed + definition.seedsPerPairing - 1)},
        {"maxTurns", definition.maxTurns},
        {"gamesPerPairing", 2ull * definition.seedsPerPairing * definition.maps.size()},
        {"games", definition.getGameCount()},
    };
}

Json gameJson(const LeagueDefinition& definition, const LeagueSchedule& schedule, const GameRecord& record)
{
    const ScheduledGame game = schedule.game(record.index);
    Json json{
        {"index", record.index},
        {"seed", game.seed},
        {"map", definition.maps[game.map].getName()},
        {"sides", Json::array({definition.programs[game.first], definition.programs[game.second]})},
        {"outcome", GameRecord::outcomeName(record.outcome)},
    };
    // The winner is written as its program string, found from the winning side; the reader maps it
    // back to a side by matching the two sides' programs.
    if (record.outcome == GameRecord::Outcome::Won)
        json["winner"] = definition.programs[record.winnerSide == 0 ? game.first : game.second];
    // turns and error appear only when they carry something, which is the shape game() reads back.
    if (record.hasTurns())
        json["turns"] = record.turns;
    if (!record.error.empty())
        json["error"] = record.error;
    return json;
}

std::string dump(const Json& json, int indent)
{
    // Indent -1 gives one-line output. replace substitutes invalid UTF-8 in strings, such as an
    // error message, rather than throwing.
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// A top-level member: objects spread over lines, arrays one compact element a line.
void writeMember(std::ostream& out, const std::string& key, const Json& value, bool last)
{
    out << "  " << dump(Json(key), -1) << ": ";
    // Each element of a non-empty array goes compact on its own line, giving one game per line.
    // Empty arrays fall to the other branch and print as [].
    if (value.is_array() && !value.empty()) {
        out << "[\n";
        for (std::size_t i = 0; i < value.size(); ++i)
            out << "    " << dump(value[i], -1) << (i + 1 < value.size() ? ",\n" : "\n");
        out << "  ]";
    } else {
        std::string text = dump(value, 2);
        // Values dumped with indent 2 are shifted two more spaces after each newline, so their
        // inner lines nest under the top-level member.
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            text.insert(at + 1, "  ");
        out << text;
    }
    out << (last ? "\n" : ",\n");
}

// Reading: every check names what it expected where.
class Reader {
public:
    explicit Reader(std::string name) : name(std::move(name)) {}

    // Every check fails through here, so each message starts with the document's name.
    [[noreturn]] void fail(const std::string& what) const { throw std::runtime_error(name + ": " + what); }

    const Json& member(const Json& object, const char* key, const std::string& where) const
    {
        if (!object.is_object())
            fail(where + " is not an object");
        const auto found = object.find(key);
        if (found == object.end())
            fail(where + " has no \"" + key + "\"");
        return *found;
    }

    std::uint64_t number(const Json& object, const char* key, const std::string& where, std::uint64_t largest) const
    {
        const Json& value = member(object, key, where);
        // Only non-negative whole numbers parse as unsigned, so -1, 2.5 or "3" all fail, as does a
        // value above largest.
        if (!value.is_number_unsigned() || value.get<std::uint64_t>() > largest)
            fail(where + ": \"" + key + "\" must be a whole number from 0 to " + std::to_string(largest));
        return value.get<std::uint64_t>();
    }

    std::string text(const Json& value, const std::string& what) const
    {
        if (!value.is_string())
            fail(what + " must be a string");
        return value.get<std::string>();
    }

    std::string text(const Json& object, const char* key, const std::string& where) const
    {
        return text(member(object, key, where), where + ": \"" + key + "\"");
    }

    const Json& array(const Json& object, const char* key, const std::string& where) const
    {
        const Json& value = member(object, key, where);
        if (!value.is_array())
            fail(where + ": \"" + key + "\" must be an array");
        return value;
    }

    LeagueDefinition definition(const Json& json) const
    {
        const std::string where = "\"league\"";
        LeagueDefinition definition;
        definition.fingerprint = text(json, "fingerprint", where);
        for (const Json& program : array(json, "programs", where))
            definition.programs.push_back(text(program, "a program"));
        for (const Json& excluded : array(json, "excluded", where))
            definition.excluded.push_back(ExcludedProgram{text(excluded, "program", "an excluded program"),
                                                          text(excluded, "error", "an excluded program")});
        for (const Json& map : array(json, "maps", where)) {
            const std::string mapName = text(map, "a map");
            try {
                definition.maps.push_back(LeagueMap::parse(mapName));
            } catch (const std::invalid_argument& error) {
                fail(error.what());
            }
            // LeagueMap::parse must give back the exact name written, so a map spelled otherwise
            // than its written form is refused.
            if (definition.maps.back().getName() != mapName)
                fail("map \"" + mapName + "\" is not written as " + definition.maps.back().getName());
        }
        const Json& config = member(json, "config", where);
        if (!config.is_null())
            definition.configFile = text(config, "\"config\"");
        // Each number is bounded by its field's type before the cast, so the casts do not
        // truncate.
        definition.seedsPerPairing = static_cast<std::uint32_t>(
            number(json, "seedsPerPairing", where, std::numeric_limits<std::uint32_t>::max()));
        definition.firstSeed =
            static_cast<std::uint32_t>(number(json, "firstSeed", where, std::numeric_limits<std::uint32_t>::max()));
        definition.maxTurns =
            static_cast<std::int32_t>(number(json, "maxTurns", where, std::numeric_limits<std::int32_t>::max()));
        // A league with no game is refused here; game() and results() bound every index by the
        // game count minus one.
        if (definition.programs.size() < 2 || definition.maps.empty() || definition.seedsPerPairing == 0)
            fail("the league has no game: it needs two programs, a map and a seed");
        // The size is checked before the pairwise duplicate search, so that search runs over at
        // most MAX_PROGRAMS names.
        const std::string tooLarge = definition.checkSize();
        if (!tooLarge.empty())
            fail(tooLarge);
        for (std::size_t i = 0; i < definition.programs.size(); ++i)
            for (std::size_t j = i + 1; j < definition.programs.size(); ++j)
                if (definition.programs[i] == definition.programs[j])
                    fail("program " + definition.programs[i] + " is listed twice");
        if (number(json, "games", where, std::numeric_limits<std::uint64_t>::max()) != definition.getGameCount())
            fail("\"games\" does not match the league's programs, maps and seeds");
        return definition;
    }

    GameRecord game(const Json& json, const LeagueDefinition& definition, const LeagueSchedule& schedule) const
    {
        GameRecord record;
        // The bound rejects an index past the last game before schedule.game is asked for it.
        record.index = number(json, "index", "a game", schedule.getGameCount() - 1);
        const std::string where = "game " + std::to_string(record.index);
        const ScheduledGame game = schedule.game(record.index);
        const Json sides = member(json, "sides", where);
        // Seed, map and both sides must match what the schedule gives for this index, so a record
        // from another league or position fails.
        if (number(json, "seed", where, std::numeric_limits<std::uint32_t>::max()) != game.seed ||
            text(json, "map", where) != definition.maps[game.map].getName() || !sides.is_array() || sides.size() != 2 ||
            sides[0] != definition.programs[game.first] || sides[1] != definition.programs[game.second])
            fail(where + ": its seed, map or sides are not the league's");
        const auto outcome = GameRecord::outcomeFromName(text(json, "outcome", where));
        if (!outcome)
            fail(where + ": unknown outcome \"" + json["outcome"].get<std::string>() + "\"");
        record.outcome = *outcome;
        if (record.outcome == GameRecord::Outcome::Won) {
            const std::string winner = text(json, "winner", where);
            if (winner == definition.programs[game.first])
                record.winnerSide = 0;
            else if (winner == definition.programs[game.second])
                record.winnerSide = 1;
            else
                fail(where + ": the winner " + winner + " did not play it");
        }
        if (record.hasTurns())
            record.turns = static_cast<std::int32_t>(
                number(json, "turns", where, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())));
        // error is optional and stays empty when absent, matching gameJson, which writes it only
        // when non-empty.
        if (json.contains("error"))
            record.error = text(json, "error", where);
        return record;
    }

    LeagueResults results(const Json& json) const
    {
        // value() with a default makes a missing "format" fail with the same message as a wrong
        // one.
        if (!json.is_object() || json.value("format", "") != LeagueDocument::FORMAT)
            fail(std::string("not a league results document (\"format\" is not \"") + LeagueDocument::FORMAT + "\")");
        const std::uint64_t version = number(json, "version", "the document", std::numeric_limits<int>::max());
        if (version != static_cast<std::uint64_t>(LeagueDocument::VERSION))
            fail("version " + std::to_string(version) + " is not supported (this Krellix reads version " +
                 std::to_string(LeagueDocument::VERSION) + ")");
        LeagueResults results;
        results.definition = definition(member(json, "league", "the document"));
        const LeagueSchedule schedule = results.definition.schedule();
        const Json& shard = member(json, "shard", "the document");
        if (!shard.is_null()) {
            Shard part;
            part.count = static_cast<std::uint32_t>(
                number(shard, "count", "\"shard\"", std::numeric_limits<std::uint32_t>::max()));
            part.index = static_cast<std::uint32_t>(
                number(shard, "index", "\"shard\"", std::numeric_limits<std::uint32_t>::max()));
            // A count of zero, or an index at or past the count, names no shard.
            if (part.count == 0 || part.index >= part.count)
                fail("\"shard\" " + part.text() + " does not exist");
            results.shard = part;
        }
        const Json& interrupted = member(json, "interrupted", "the document");
        if (!interrupted.is_boolean())
            fail("\"interrupted\" must be true or false");
        results.interrupted = interrupted.get<bool>();

        const Shard part = results.shard.value_or(Shard{});
        // expected walks the indices this document must hold, from the shard's index in steps of
        // its count. With shard 1 of 3 it runs 1, 4, 7, and any other index fails.
        std::uint64_t expected = part.index;
        for (const Json& game : array(json, "games", "the document")) {
            const std::uint64_t index = number(game, "index", "a game", schedule.getGameCount() - 1);
            if (index != expected) {
                // An index from another shard is reported with the shard it belongs to: index 5
                // under shard 1 of 3 names index 2 of count 3, since 5 % 3 is 2.
                if (!part.holds(index))
                    fail("game " + std::to_string(index) + " belongs to shard " +
                         Shard{static_cast<std::uint32_t>(index % part.count), part.count}.text() + ", not to " +
                         part.text());
                // Within the shard, an index below expected means a repeat or a wrong order. One
                // above means expected was skipped, as when 7 arrives while 4 is due.
                fail(index < expected ? "game " + std::to_string(index) + " is out of order or twice"
                                      : "game " + std::to_string(expected) + " is missing");
            }
            expected += part.count;
            results.games.push_back(this->game(game, results.definition, schedule));
        }
        // Games missing at the end of the list are caught after the loop, when the next expected
        // index still lies inside the league.
        if (expected < schedule.getGameCount())
            fail("game " + std::to_string(expected) + " is missing");
        return results;
    }

private:
    std::string name;
};

} // namespace

void LeagueDocument::write(std::ostream& out, const LeagueResults& results)
{
    const LeagueDefinition& definition = results.definition;
    // Standings are recomputed from the games on every write, so the ratings written match the
    // games written.
    const LeagueStandings standings = LeagueStandings::compute(results);
    const LeagueSchedule schedule = definition.schedule();

    Json ratings = Json::array();
    for (std::size_t rank = 0; rank < standings.ranking.size(); ++rank) {
        const ProgramStanding& standing = standings.ranking[rank];
        // Ranks are 1-based positions in the standings' ranking order.
        Json rating{
            {"rank", rank + 1},
            {"program", definition.programs[standing.program]},
            {"rating", tenths(standing.rating.rating)},
            {"low", tenths(standing.rating.low())},
            {"high", tenths(standing.rating.high())},
            {"games", standing.tally.games()},
        };
        rating.update(tallyJson(standing.tally));
        rating["failed"] = standing.failed;
        // score is points per game rounded to thousandths, and 0 for a program with no games,
        // which avoids a division by zero.
        rating["score"] = standing.tally.games() ? thousandths(standing.tally.points() / standing.tally.games()) : 0.0;
        ratings.push_back(std::move(rating));
    }
    Json headToHead = Json::array();
    for (std::size_t a = 0; a < definition.programs.size(); ++a) {
        Json against = Json::array();
        // Each program's row lists every other program, never itself, with its wins, draws and
        // losses against that program.
        for (std::size_t b = 0; b < definition.programs.size(); ++b)
            if (a != b) {
                Json score{{"program", definition.programs[b]}};
                score.update(tallyJson(standings.headToHead[a][b]));
                against.push_back(std::move(score));
            }
        headToHead.push_back(Json{{"program", definition.programs[a]}, {"against", against}});
    }
    Json perMap = Json::array();
    for (const MapStanding& map : standings.maps) {
        Json programs = Json::array();
        // Per-map tallies are indexed by program position, so each entry is named from
        // definition.programs.
        for (std::size_t p = 0; p < map.programs.size(); ++p) {
            Json tally{{"program", definition.programs[p]}};
            tally.update(tallyJson(map.programs[p]));
            programs.push_back(std::move(tally));
        }
        perMap.push_back(Json{{"map", definition.maps[map.map].getName()},
                              {"decided", map.decided},
                              {"failed", map.failed},
                              {"averageTurns", tenths(map.averageTurns)},
                              {"programs", programs}});
    }
    Json games = Json::array();
    for (const GameRecord& record : results.games)
        games.push_back(gameJson(definition, schedule, record));

    // The shard object also records how many games the shard holds; the reader takes only index
    // and count from it.
    const Json shard = results.shard ? Json{{"index", results.shard->index},
                                            {"count", results.shard->count},
                                            {"games", results.shard->gameCount(definition.getGameCount())}}
                                     : Json();
    // Members are listed in the order they are written, and writeMember is told which one is last
    // so it leaves off the trailing comma.
    const std::pair<const char*, Json> members[] = {
        {"format", FORMAT},
        {"version", VERSION},
        {"league", definitionJson(definition)},
        {"shard", shard},
        {"interrupted", results.interrupted},
        {"ratingModel", Json{{"name", "Bradley-Terry, Elo scale, draws as half a win"},
                             {"average", 0},
                             {"priorStandardDeviation", Ratings::PRIOR_SD},
                             {"interval", 0.95}}},
        {"ratings", ratings},
        {"headToHead", headToHead},
        {"perMap", perMap},
        {"games", games},
    };
    out << "{\n";
    const std::size_t count = sizeof members / sizeof members[0];
    for (std::size_t i = 0; i < count; ++i)
        writeMember(out, members[i].first, members[i].second, i + 1 == count);
    out << "}\n";
    out.flush();
}

LeagueResults LeagueDocument::read(std::istream& in, const std::string& name)
{
    Json json;
    try {
        json = Json::parse(in);
    } catch (const Json::parse_error& error) {
        throw std::runtime_error(name + ": not valid JSON: " + error.what());
    }
    // Reader's own failures are already std::runtime_error and pass through. Type errors that the
    // library raises while reading are rewrapped with the document's name.
    try {
        return Reader(name).results(json);
    } catch (const Json::exception& error) {
        throw std::runtime_error(name + ": " + error.what());
    }
}

LeagueResults LeagueDocument::readFile(const std::string& path)
{
    // Opened in binary so the bytes reach the parser unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Failed to open league results " + path);
    return read(in, path);
}

} // namespace league
