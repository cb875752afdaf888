#include "league/GameRecord.h"

#include "krellix/Tournament.h"

namespace league {

namespace {

const struct {
    GameRecord::Outcome outcome;
    const char* name;
} OUTCOME_NAMES[] = {
    {GameRecord::Outcome::NotPlayed, "not played"},
    {GameRecord::Outcome::Won, "won"},
    {GameRecord::Outcome::Draw, "draw"},
    {GameRecord::Outcome::Stopped, "stopped"},
    {GameRecord::Outcome::Failed, "failed"},
    {GameRecord::Outcome::NotLoaded, "not loaded"},
};

} // namespace

// Every league game has two teams, declared in side order, so a team's id is
// its side. This is the one place that turns how a game ended into a league
// result: a win, a draw, or no result with its cause.
GameRecord GameRecord::fromTournamentGame(std::uint64_t index, const krellix::TournamentGame& game)
{
    using Played = krellix::TournamentGame::Outcome;
    GameRecord record;
    record.index = index;
    record.error = game.error;
    switch (game.outcome) {
    case Played::Won:
        record.outcome = Outcome::Won;
        record.winnerSide = game.result.winnerId;
        break;
    case Played::Draw:
        record.outcome = Outcome::Draw;
        break;
    case Played::Stopped:
        record.outcome = Outcome::Stopped;
        break;
    case Played::Failed:
        record.outcome = Outcome::Failed;
        break;
    case Played::LoadFailed:
        record.outcome = Outcome::NotLoaded;
        break;
    case Played::NotPlayed:
        record.outcome = Outcome::NotPlayed;
        break;
    }
    if (record.hasTurns())
        record.turns = game.result.turns;
    // A team that forfeited loses, whatever the board says at the end.
    if (record.outcome == Outcome::Won || record.outcome == Outcome::Draw) {
        bool forfeited[2] = {false, false};
        for (const krellix::TeamForfeit& forfeit : game.result.forfeits)
            if (forfeit.teamId == 0 || forfeit.teamId == 1) {
                forfeited[forfeit.teamId] = true;
                record.error += (record.error.empty() ? "" : "; ") + forfeit.describe();
            }
        if (forfeited[0] != forfeited[1]) {
            record.outcome = Outcome::Won;
            record.winnerSide = forfeited[0] ? 1 : 0;
        } else if (forfeited[0]) {
            record.outcome = Outcome::Draw;
            record.winnerSide = -1;
        }
    }
    if (record.outcome == Outcome::Won && record.winnerSide != 0 && record.winnerSide != 1) {
        record.outcome = Outcome::Failed;
        record.winnerSide = -1;
        record.error =
            "won by team " + std::to_string(game.result.winnerId) + ", which no program of the pairing plays";
    }
    return record;
}

const char* GameRecord::outcomeName(Outcome outcome)
{
    for (const auto& entry : OUTCOME_NAMES)
        if (entry.outcome == outcome)
            return entry.name;
    return "not played";
}

std::optional<GameRecord::Outcome> GameRecord::outcomeFromName(const std::string& name)
{
    for (const auto& entry : OUTCOME_NAMES)
        if (name == entry.name)
            return entry.outcome;
    return std::nullopt;
}

} // namespace league
