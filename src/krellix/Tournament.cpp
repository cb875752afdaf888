/*
 * Expands the settings into one game per description, seed and side, then plays them on worker
 * threads that each take the next unclaimed game, play it in a session of its own and record its
 * outcome in place. The calling thread waits on a condition variable, waking every poll interval
 * to pass a stop on to the registered sessions and report progress. One mutex guards the game
 * cursor, the counters, the active sessions and the kept programs; a second keeps calls of ended
 * from overlapping. summarize folds the games into standings per description.
 */
#include "krellix/Tournament.h"

#include "krellix/GameSession.h"
#include "krellix/GameWorld.h"
#include "krellix/Script.h"
#include "krellix/ScriptRegistry.h"
#include "krellix/Team.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace krellix {

namespace {
// How often the calling thread reports progress and passes a stop request on.
constexpr std::chrono::milliseconds POLL_INTERVAL(100);

// The count of the named line, added at the end when it is new.
int& winsOf(std::vector<std::pair<std::string, int>>& table, const std::string& name)
{
    // A linear search keeps lines in the order first met; a new name gets a line at 0.
    auto line = std::find_if(table.begin(), table.end(),
                             [&](const std::pair<std::string, int>& entry) { return entry.first == name; });
    if (line == table.end())
        line = table.emplace(table.end(), name, 0);
    return line->second;
}
} // namespace

bool TournamentGame::operator==(const TournamentGame& other) const
{
    // Teams are compared position by position on id, name, program, robots and bases only.
    const auto sameTeams = [](const GameResult& a, const GameResult& b) {
        if (a.teams.size() != b.teams.size())
            return false;
        for (std::size_t i = 0; i < a.teams.size(); ++i)
            if (a.teams[i].id != b.teams[i].id || a.teams[i].name != b.teams[i].name ||
                a.teams[i].program != b.teams[i].program || a.teams[i].robots != b.teams[i].robots ||
                a.teams[i].bases != b.teams[i].bases)
                return false;
        return true;
    };
    return gameFile == other.gameFile && seed == other.seed && sidesSwapped == other.sidesSwapped &&
           outcome == other.outcome && error == other.error && result.winnerId == other.result.winnerId &&
           result.winnerName == other.result.winnerName && result.turns == other.result.turns &&
           result.turnLimitReached == other.result.turnLimitReached && result.stopped == other.result.stopped &&
           result.error == other.result.error && result.survivorForfeited == other.result.survivorForfeited &&
           result.forfeits == other.result.forfeits && result.neutralBases == other.result.neutralBases &&
           result.seed == other.result.seed && sameTeams(result, other.result) && description == other.description;
}

Tournament::Tournament(TournamentSettings value) : settings(std::move(value))
{
    // Checked once here, so run and play can rely on at least one game per description and one
    // job.
    if (settings.gamesPerFile < 1)
        throw std::invalid_argument("a tournament needs at least one game per description");
    if (settings.jobs < 1)
        throw std::invalid_argument("a tournament needs at least one job");
    if (settings.maxTurns < 0)
        throw std::invalid_argument("a turn limit cannot be negative");
}

int Tournament::getGameCount() const
{
    // For example, 3 descriptions with 4 games each and swapSides give 3 * 4 * 2 = 24 games.
    return static_cast<int>(settings.gameFiles.size()) * settings.gamesPerFile * (settings.swapSides ? 2 : 1);
}

std::vector<TournamentGame> Tournament::run(const std::function<void(int, int)>& progress,
                                            const std::function<void(const TournamentGame&)>& ended)
{
    std::vector<TournamentGame> toPlay;
    for (const std::string& gameFile : settings.gameFiles)
        for (int i = 0; i < settings.gamesPerFile; ++i) {
            TournamentGame game;
            game.gameFile = gameFile;
            // Unsigned addition, so seeds wrap past the largest value; firstSeed 10 gives 10, 11
            // and 12 for three games.
            game.seed = settings.firstSeed + static_cast<std::uint32_t>(i);
            toPlay.push_back(game);
            if (settings.swapSides) {
                game.sidesSwapped = true;
                toPlay.push_back(std::move(game));
            }
        }
    return play(std::move(toPlay), progress, ended);
}

std::vector<TournamentGame> Tournament::play(std::vector<TournamentGame> toPlay,
                                             const std::function<void(int, int)>& progress,
                                             const std::function<void(const TournamentGame&)>& ended)
{
    // Workers reach games by index, so it must keep its size until every worker has joined.
    games = std::move(toPlay);
    nextGame = 0;
    finishedGames = 0;
    const int total = static_cast<int>(games.size());

    std::vector<std::thread> workers;
    // Never more threads than games, and one even for an empty list, which finds nothing and lets
    // the wait end; jobs 8 with 3 games start 3.
    const int jobs = std::min(settings.jobs, std::max(total, 1));
    workingJobs = jobs;
    try {
        for (int i = 0; i < jobs; ++i)
            workers.emplace_back(&Tournament::playGames, this, std::cref(ended));
    } catch (...) {
        // The started threads are told to stop and the count drops by the threads that never ran;
        // they are joined before the error goes up.
        requestStop();
        {
            std::lock_guard<std::mutex> guard(mutex);
            workingJobs -= jobs - static_cast<int>(workers.size());
        }
        for (std::thread& worker : workers)
            worker.join();
        throw;
    }

    std::unique_lock<std::mutex> guard(mutex);
    for (;;) {
        // The predicate is checked on each wake, so the loop ends once the last worker leaves and
        // otherwise wakes at least every poll interval.
        const bool allDone = changed.wait_for(guard, POLL_INTERVAL, [&] { return workingJobs == 0; });
        // A stop requested from a signal handler reaches the sessions from here.
        if (stopRequested.load())
            for (GameSession* session : activeSessions)
                session->requestStop();
        // done is read under the lock and the callback runs unlocked so it cannot hold up workers;
        // the last pass still calls it before breaking.
        if (progress) {
            const int done = finishedGames;
            guard.unlock();
            progress(done, total);
            guard.lock();
        }
        if (allDone)
            break;
    }
    guard.unlock();
    for (std::thread& worker : workers)
        worker.join();
    programsInUse.clear();
    return games;
}

void Tournament::playGames(const std::function<void(const TournamentGame&)>& ended)
{
    for (;;) {
        std::size_t index = 0;
        {
            std::lock_guard<std::mutex> guard(mutex);
            // Stop or an empty queue ends the worker; decrementing and notifying under the lock
            // lets the waiting thread see the change.
            if (stopRequested.load() || nextGame >= games.size()) {
                --workingJobs;
                changed.notify_all();
                return;
            }
            // Claimed under the lock, so each game is played by exactly one worker; the reference
            // stays valid because games keeps its size during play.
            index = nextGame++;
        }
        TournamentGame& game = games[index];
        try {
            playGame(game, static_cast<std::int32_t>(index));
        } catch (const std::exception& error) {
            game.outcome = TournamentGame::Outcome::Failed;
            game.error = error.what();
        }
        // A game left NotPlayed after a stop is not reported; ended is serialised by its own
        // mutex, so a slow callback does not block the cursor.
        if (ended && game.outcome != TournamentGame::Outcome::NotPlayed) {
            std::lock_guard<std::mutex> guard(endedMutex);
            ended(game);
        }
        {
            std::lock_guard<std::mutex> guard(mutex);
            // Counted for every claimed game, played or not.
            ++finishedGames;
        }
        changed.notify_all();
    }
}

void Tournament::playGame(TournamentGame& game, std::int32_t index)
{
    GameSession session(index);
    session.setLog(nullptr);
    session.setPlacementSeed(game.seed);
    session.setNativeLibrarySettings(settings.native);
    session.setSidesSwapped(game.sidesSwapped);
    try {
        // An empty description means the file is read; otherwise the text is parsed, with gameFile
        // as its name.
        if (game.description.empty()) {
            session.load(game.gameFile);
        } else {
            std::istringstream description(game.description);
            session.setWorld(session.loadWorld(description, game.gameFile));
        }
    } catch (const std::exception& error) {
        game.outcome = TournamentGame::Outcome::LoadFailed;
        game.error = error.what();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(mutex);
        // emplace keeps the first script shared for a program string; later games of the same
        // string add nothing.
        for (const Team* team : session.getWorld()->getTeams())
            programsInUse.emplace(team->getProgramName(), session.getScripts().share(team->getProgramName()));
        // Checked under the lock the poll loop forwards stops under: a session either sees the
        // flag here and is never played, or is registered before the next forward.
        if (stopRequested.load())
            return;
        // A pointer to this local session; it is erased below before the session goes out of
        // scope.
        activeSessions.push_back(&session);
    }
    try {
        // Catching into result.error keeps the path to the erase below and lets the game end
        // Failed.
        game.result = session.playToEnd(settings.maxTurns);
    } catch (const std::exception& error) {
        game.result.error = error.what();
    }
    {
        std::lock_guard<std::mutex> guard(mutex);
        activeSessions.erase(std::find(activeSessions.begin(), activeSessions.end(), &session));
    }
    // An error wins first, then a winner, then the turn limit or a forfeiting survivor as a draw;
    // anything else counts as Stopped.
    if (!game.result.error.empty()) {
        game.outcome = TournamentGame::Outcome::Failed;
        game.error = game.result.error;
    } else if (game.result.hasWinner()) {
        game.outcome = TournamentGame::Outcome::Won;
    } else if (game.result.turnLimitReached || game.result.survivorForfeited) {
        game.outcome = TournamentGame::Outcome::Draw;
    } else {
        game.outcome = TournamentGame::Outcome::Stopped;
    }
}

std::vector<TournamentStanding> Tournament::summarize(const std::vector<TournamentGame>& games)
{
    std::vector<TournamentStanding> standings;
    for (const TournamentGame& game : games) {
        auto standing = std::find_if(standings.begin(), standings.end(),
                                     [&](const TournamentStanding& s) { return s.gameFile == game.gameFile; });
        if (standing == standings.end()) {
            standings.emplace_back();
            standing = standings.end() - 1;
            standing->gameFile = game.gameFile;
        }
        standing->games.push_back(game);
        // Every team of a game gets a line, at 0 if new, in all three tables, so teams that never
        // win still appear and wins and forfeits keep one order.
        for (const GameResult::TeamResult& team : game.result.teams) {
            winsOf(standing->wins, team.name);
            winsOf(standing->forfeits, team.name);
            winsOf(standing->programWins, team.program);
        }
        // Forfeits are matched by team name, so teams of one name share a count.
        for (const TeamForfeit& forfeit : game.result.forfeits)
            for (auto& forfeits : standing->forfeits)
                if (forfeits.first == forfeit.teamName)
                    ++forfeits.second;
        switch (game.outcome) {
        case TournamentGame::Outcome::Won:
            // The winner's name gets the win, and the program of the team whose id is winnerId
            // gets it too.
            ++winsOf(standing->wins, game.result.winnerName);
            for (const GameResult::TeamResult& team : game.result.teams)
                if (team.id == game.result.winnerId)
                    ++winsOf(standing->programWins, team.program);
            break;
        case TournamentGame::Outcome::Draw:
            ++standing->draws;
            break;
        case TournamentGame::Outcome::Failed:
        case TournamentGame::Outcome::LoadFailed:
            ++standing->failed;
            break;
        case TournamentGame::Outcome::NotPlayed:
        case TournamentGame::Outcome::Stopped:
            break;
        }
        // Only won and drawn games enter the average; stopped and failed ones leave it alone.
        if (game.outcome == TournamentGame::Outcome::Won || game.outcome == TournamentGame::Outcome::Draw) {
            // Summed first, divided at the end.
            standing->averageTurns += game.result.turns;
            ++standing->finished;
        }
    }
    for (TournamentStanding& standing : standings)
        if (standing.finished > 0)
            standing.averageTurns /= standing.finished;
    return standings;
}

} // namespace krellix
