#pragma once

#include "krellix/GameResult.h"
#include "krellix/NativeLibrarySettings.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace krellix {

class GameSession;
class Script;

struct TournamentSettings {
    // Every description is played gamesPerFile times, with the seeds
    // firstSeed, firstSeed + 1, ... (wrapping around after the largest).
    std::vector<std::string> gameFiles;
    int gamesPerFile = 1;
    std::uint32_t firstSeed = 0;
    // Games played at the same time, each in its own session; at least 1.
    int jobs = 1;
    // A game nobody has won after this many turns is a draw; 0 means no limit.
    std::int32_t maxTurns = 5000;
    // How the games run native robot libraries.
    NativeLibrarySettings native;
    // Every seed is played twice, the second time with the programs of the
    // two teams exchanged (GameSession::setSidesSwapped), so that what a map
    // or a seed gives one side cancels out.
    bool swapSides = false;
};

// One game of a tournament.
struct TournamentGame {
    enum class Outcome { NotPlayed, Won, Draw, Stopped, Failed, LoadFailed };

    // The description's file, or the name that stands for the description in messages.
    std::string gameFile;
    // When not empty, the game description itself, played instead of reading gameFile.
    std::string description;
    std::uint32_t seed = 0;
    // Played with the two teams' programs exchanged.
    bool sidesSwapped = false;
    Outcome outcome = Outcome::NotPlayed;
    // How the game ended; for a game that could not be loaded only error is set.
    GameResult result;
    std::string error;

    bool operator==(const TournamentGame& other) const;
};

// What the games of one description add up to.
struct TournamentStanding {
    std::string gameFile;
    // Per team name, in team order; teams of the same name share a line.
    std::vector<std::pair<std::string, int>> wins;
    // Games each team forfeited, in the same order as wins; a forfeit is a
    // lost game, whoever had the last robots.
    std::vector<std::pair<std::string, int>> forfeits;
    // Per program string, in the order met; teams of the same program share a line.
    std::vector<std::pair<std::string, int>> programWins;
    int draws = 0;
    int failed = 0;
    // Won or drawn games, over which the average is taken.
    int finished = 0;
    double averageTurns = 0;
    std::vector<TournamentGame> games;
};

// Plays many games of the same descriptions on worker threads. Every game has
// its own session, whose worker thread starts the random generator afresh, so
// a game gives the same result whichever job plays it and whenever.
class Tournament {
public:
    explicit Tournament(TournamentSettings settings);
    Tournament(const Tournament&) = delete;
    Tournament& operator=(const Tournament&) = delete;

    const TournamentSettings& getSettings() const { return settings; }
    int getGameCount() const;

    // Plays every game and returns them description by description, seed by
    // seed. progress(done, total) is called on the calling thread now and then
    // and once at the end; ended(game) on the thread that played the game, as
    // soon as it ends, one call at a time, so that it can be kept at once.
    std::vector<TournamentGame> run(const std::function<void(int, int)>& progress = {},
                                    const std::function<void(const TournamentGame&)>& ended = {});
    // Plays the given games instead of the settings' descriptions and seeds,
    // and returns them in the same order.
    std::vector<TournamentGame> play(std::vector<TournamentGame> toPlay,
                                     const std::function<void(int, int)>& progress = {},
                                     const std::function<void(const TournamentGame&)>& ended = {});

    // Ends the games in progress at their next turn and starts no other.
    // Safe from a signal handler.
    void requestStop() { stopRequested.store(true); }
    bool isStopRequested() const { return stopRequested.load(); }

    static std::vector<TournamentStanding> summarize(const std::vector<TournamentGame>& games);

private:
    void playGames(const std::function<void(const TournamentGame&)>& ended);
    void playGame(TournamentGame& game, std::int32_t index);

    TournamentSettings settings;
    std::vector<TournamentGame> games;
    std::atomic<bool> stopRequested{false};
    static_assert(std::atomic<bool>::is_always_lock_free, "requestStop must be safe in a signal handler");

    std::mutex mutex;
    std::mutex endedMutex;
    std::condition_variable changed;
    std::size_t nextGame = 0;
    int finishedGames = 0;
    int workingJobs = 0;
    std::vector<GameSession*> activeSessions;
    // The programs of the games played, kept until the tournament ends: a
    // script is then compiled once for all its games, not once per game.
    std::map<std::string, std::shared_ptr<Script>> programsInUse;
};

} // namespace krellix
