#pragma once

#include "krellix/GameResult.h"
#include "krellix/NativeLibrarySettings.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace krellix {

class GameListener;
class GameWorld;
class ScriptRegistry;
class TurnResolver;

// One game: the world built from a game description, the programs the
// description may name, and the worker thread that plays the turns.
class GameSession {
public:
    // Largest map and base counts a game description may ask for; the map's
    // cells are allocated up front, so larger requests are refused at load.
    static constexpr std::uint32_t MAX_MAP_SIDE = 10000;
    static constexpr std::uint32_t MAX_MAP_CELLS = 1000000;
    static constexpr std::uint32_t MAX_BASES = 10000;

    explicit GameSession(std::int32_t id);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    std::int32_t getId() const { return id; }

    // Replaces the world by the one described in the file; on error the
    // previous world stays. Like setWorld and addListener, refused (with a
    // runtime error) from start until the worker thread has sent its last
    // event; allowed once a run has ended by itself. A new world ends an
    // ended run, so that start plays it.
    void load(const std::string& path);
    // Builds a world from a game description without storing it.
    std::shared_ptr<GameWorld> loadWorld(const std::string& path);
    // The same from text already open; name stands for the file in messages.
    // A relative path in the text that names nothing relative to the working
    // directory is looked for in descriptionFolder next (none when empty).
    std::shared_ptr<GameWorld> loadWorld(std::istream& in, const std::string& name,
                                         const std::string& descriptionFolder = std::string());
    void setWorld(std::shared_ptr<GameWorld> value);
    const std::shared_ptr<GameWorld>& getWorld() const { return world; }
    ScriptRegistry& getScripts() { return *scripts; }

    // Listeners are called in the order they were added; not owned. Add them before start.
    void addListener(GameListener* listener);

    // Starts the worker thread; nothing without a world or while a run is going on or has ended.
    void start();
    // Asks the run to end at the next turn boundary and waits for the worker
    // thread. From a listener it only asks.
    void stop();
    // Asks the run to end at the next turn boundary without waiting; safe from
    // a listener and from a signal handler.
    void requestStop() { running.store(false); }
    // Waits until the run ends by itself (a winner, the turn limit, an error or a stop request).
    void wait();

    bool isFinished() const;
    // True from start until stop (or a new world), and still true after a run that ended by itself.
    bool isRunning() const { return running.load(); }

    // Plays the loaded world until it has a winner, the turn limit is reached
    // or requestStop is called, then stops and returns the outcome; the
    // listeners see one ordinary run. Throws "No game loaded" without a world.
    GameResult playToEnd(std::int32_t maxTurns = 0);

    // A run stops after this many turns; 0 means no limit. May change while a run goes on.
    void setTurnLimit(std::int32_t turns) { turnLimit.store(turns); }
    std::int32_t getTurnLimit() const { return turnLimit.load(); }
    // Turns played by the current or last run.
    std::int32_t getTurnsPlayed() const { return turnsPlayed.load(); }
    // Why the last run ended early, or empty; read it after stop or wait.
    const std::string& getRunError() const { return runError; }
    // How the last run ended; on the worker thread from gameFinished on, elsewhere after stop or wait.
    GameResult getResult() const;

    // Seeds base placement so that a description always gives the same
    // world; without a seed placement follows the clock.
    void setPlacementSeed(std::optional<unsigned int> seed) { placementSeed = seed; }
    // The seed that placed the bases of the current world (the given one or
    // the clock's); empty without a world.
    std::optional<unsigned int> getUsedSeed() const;
    // When false, team programs must already be registered (the built-ins):
    // no script file is compiled and no library is loaded.
    void setProgramFilesAllowed(bool allowed) { programFilesAllowed = allowed; }
    // How native robot libraries named by descriptions loaded from now on
    // run: sandboxed (the default) or in process.
    void setNativeLibrarySettings(const NativeLibrarySettings& settings);
    // When true, the two teams of a loaded description trade their programs
    // (Team::exchangeProgramWith), so that every program plays the other
    // side; a description without exactly two teams is then refused.
    void setSidesSwapped(bool swapped) { sidesSwapped = swapped; }
    // Where loading reports its steps (standard output by default); null for silence.
    void setLog(std::ostream* stream) { log = stream; }

private:
    void registerBuiltinScripts();
    void run();
    std::exception_ptr playWholeTurn(TurnResolver& resolver, std::int32_t iteration);
    void notifyStarted();
    // The last gameUpdated, then gameFinished.
    void notifyFinished(std::int32_t iteration);
    std::exception_ptr tellEveryListener(const std::function<void(GameListener*)>& event,
                                         std::exception_ptr failure = nullptr);
    void reportListenerFailure(const std::exception_ptr& failure) const;
    void logLine(const std::string& line) const;
    void refuseWhileRunning(const char* what) const;
    void replaceWorld(std::shared_ptr<GameWorld> value);

    std::int32_t id;
    std::shared_ptr<GameWorld> world;
    std::unique_ptr<ScriptRegistry> scripts;
    std::vector<GameListener*> listeners;
    std::thread thread;
    std::atomic<bool> running{false};
    // From start until the worker has sent its last event and let go of the session.
    std::atomic<bool> workerActive{false};

    std::atomic<std::int32_t> turnLimit{0};
    std::atomic<std::int32_t> turnsPlayed{0};
    std::string runError;
    std::optional<unsigned int> placementSeed;
    bool programFilesAllowed = true;
    bool sidesSwapped = false;
    std::ostream* log;
};

} // namespace krellix
