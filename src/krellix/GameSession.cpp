/*
 * Loads a game description into a world and plays that world on a worker thread, telling listeners
 * about each turn. Loading reads words in order. config replaces the robot and base configs for
 * the teams declared after it. team binds a name to a registered or loaded script. One of map,
 * rmap or smap builds the map and places the bases. start launches run, which plays whole turns
 * until there is a winner, the turn limit is reached or a stop is requested; it keeps any error as
 * runError and then notifies the listeners. While workerActive is set, methods that would change
 * the world or the listener list refuse.
 */
#include "krellix/GameSession.h"

#include "krellix/BuiltinScripts.h"
#include "krellix/DescriptionPath.h"
#include "krellix/DrawnGameMap.h"
#include "krellix/GameListener.h"
#include "krellix/GameWorld.h"
#include "krellix/LocalScript.h"
#include "krellix/RectangularGameMap.h"
#include "krellix/RunControl.h"
#include "krellix/ScriptRegistry.h"
#include "krellix/SymmetricGameMap.h"
#include "krellix/TurnResolver.h"
#include "krellix/WordReader.h"
#include "maps/MapReader.h"
#include "maps/MapWriter.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace krellix {

namespace {

// The session whose run the calling thread is playing, if any. Compared
// instead of the thread handle, which start may still be assigning while the
// new worker already calls back into the session.
thread_local const GameSession* sessionOfThisThread = nullptr;

// Devices, pipes and directories would block the loader or feed it without end.
bool isReadableFile(const std::string& path)
{
    // Failures are absorbed by error, so a missing or unreadable path simply counts as not a
    // regular file.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool isSpecialFile(const std::string& path)
{
    std::error_code error;
    // True only for a path that exists and is not a regular file; a missing path gives false and
    // is reported later by the loader.
    const auto status = std::filesystem::status(path, error);
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

std::string readOperand(WordReader& words, const std::string& statement)
{
    std::string word;
    // statement is the text read so far and is quoted in the error.
    if (!words.next(word))
        throw std::runtime_error("Incomplete statement: " + statement);
    return word;
}

std::uint32_t readCount(WordReader& words, const std::string& tag, std::string& statement)
{
    const std::string word = readOperand(words, statement);
    // Each operand is appended, so a later error quotes the whole statement.
    statement += " " + word;
    std::uint64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            throw std::runtime_error("Invalid operand of " + tag + ": " + word);
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // The value is checked after every digit, so it stays below ten times the 32-bit maximum
        // and never wraps; for example, 4294967296 throws.
        if (value > std::numeric_limits<std::uint32_t>::max())
            throw std::runtime_error("Invalid operand of " + tag + ": " + word);
    }
    return static_cast<std::uint32_t>(value);
}

// Reads the map file and puts its cells and bases into the world. Returns the line the loader logs.
std::string setDrawnMap(GameWorld& world, const std::string& written, const std::string& path)
{
    maps::MapLimits limits;
    limits.maxSide = GameSession::MAX_MAP_SIDE;
    limits.maxCells = GameSession::MAX_MAP_CELLS;
    limits.maxBases = GameSession::MAX_BASES;
    // The reader is told of at most nine teams.
    limits.teams = static_cast<int>(std::min<std::size_t>(world.getTeams().size(), 9));
    const maps::DrawnMap drawn = maps::MapReader::readFile(path, limits);
    auto map = std::make_shared<DrawnGameMap>(written, drawn.title, drawn.author, maps::MapWriter::draw(drawn),
                                              drawn.width, drawn.height);
    for (const Coord& cell : drawn.cells)
        map->addCell(cell);
    world.setMap(map);
    // Team bases first, as random placement puts them.
    for (const maps::PlacedBase& base : drawn.bases)
        if (base.team > 0)
            world.addBase(world.getTeams()[static_cast<std::size_t>(base.team - 1)], base.coord);
    for (const maps::PlacedBase& base : drawn.bases)
        if (base.team == 0)
            world.addBase(nullptr, base.coord);
    // For example: "Setting map arena.map (Arena): 20x15, 180 cells", with the parentheses left
    // out when the title is empty.
    return "Setting map " + written + (drawn.title.empty() ? "" : " (" + drawn.title + ")") + ": " +
           std::to_string(drawn.width) + "x" + std::to_string(drawn.height) + ", " +
           std::to_string(drawn.cells.size()) + " cells";
}

} // namespace

// Output starts on standard output, and logLine writes nothing while log is null.
GameSession::GameSession(std::int32_t id) : id(id), scripts(std::make_unique<ScriptRegistry>()), log(&std::cout)
{
    registerBuiltinScripts();
}

GameSession::~GameSession()
{
    // Any run is stopped and its thread joined first, because the worker uses the session's
    // members.
    stop();
}

void GameSession::registerBuiltinScripts()
{
    // Built-in names are registered before any load, so team statements can name them.
    scripts->add("bot", std::make_shared<LocalScript>(&bot));
    scripts->add("smartbot", std::make_shared<LocalScript>(&smartbot));
}

// The worker thread reads the world and the listener list without locks
// until it has sent its last event, whether or not the run was asked to stop.
void GameSession::refuseWhileRunning(const char* what) const
{
    // workerActive is tested rather than running: a run asked to stop still reads the world until
    // run clears workerActive.
    if (workerActive.load())
        throw std::runtime_error(std::string("Can't ") + what + " while the game is running");
}

void GameSession::load(const std::string& path)
{
    refuseWhileRunning("load a game");
    auto loaded = loadWorld(path);
    // The new world is loaded in full before the old run is stopped, so a load that fails leaves
    // the current world in place.
    replaceWorld(std::move(loaded));
}

void GameSession::setWorld(std::shared_ptr<GameWorld> value)
{
    refuseWhileRunning("replace the world");
    replaceWorld(std::move(value));
}

// A run that ended by itself is over once its world is replaced: the next start plays the new one.
void GameSession::replaceWorld(std::shared_ptr<GameWorld> value)
{
    stop();
    world = std::move(value);
}

void GameSession::logLine(const std::string& line) const
{
    // Each line is flushed through std::endl.
    if (log)
        *log << line << std::endl;
}

std::shared_ptr<GameWorld> GameSession::loadWorld(const std::string& path)
{
    std::ifstream in;
    // Only regular files are opened, so a device or pipe is reported as a file that failed to
    // open.
    if (isReadableFile(path))
        in.open(path);
    if (!in.is_open())
        throw std::runtime_error("Failed to open game file " + path);
    // Names inside the file are resolved against the folder derived from this path.
    return loadWorld(in, path, descriptionFolderOf(path));
}

std::shared_ptr<GameWorld> GameSession::loadWorld(std::istream& in, const std::string& name,
                                                  const std::string& descriptionFolder)
{
    // These defaults apply to teams declared before any config statement.
    auto loading = std::make_shared<GameWorld>();
    auto robotConfig = std::make_shared<RobotConfig>();
    auto baseConfig = std::make_shared<BaseConfig>();

    WordReader words(in, "game file " + name);
    std::string word;
    while (words.next(word)) {
        // A word starting with # or % comments out the rest of its line.
        if (word[0] == '#' || word[0] == '%') {
            words.skipRestOfLine();
            continue;
        }
        if (word == "config") {
            const std::string configWord = readOperand(words, word);
            const std::string configPath = resolveDescriptionPath(configWord, descriptionFolder);
            if (!isReadableFile(configPath))
                throw std::runtime_error("Failed to open file " + configPath);
            // Both configs are built before either is replaced, so a config file that fails leaves
            // the previous ones in effect. Teams already added keep the configs they were given.
            auto nextRobotConfig = std::make_shared<RobotConfig>(configPath);
            auto nextBaseConfig = std::make_shared<BaseConfig>(configPath);
            robotConfig = std::move(nextRobotConfig);
            baseConfig = std::move(nextBaseConfig);
            // Neutral bases use the config read most recently.
            loading->setNeutralBaseConfig(baseConfig);
            logLine("Loading config " + configWord);
        } else if (word == "team") {
            const std::string name = readOperand(words, word);
            const std::string program = readOperand(words, word + " " + name);
            // Duplicate names are rejected before any script is looked up.
            for (const Team* other : loading->getTeams())
                if (other->getName() == name)
                    throw std::runtime_error("Duplicate team name: " + name);
            Script* script = nullptr;
            if (programFilesAllowed) {
                // A registered name is used as written; any other program is resolved as a path
                // relative to the description folder and passed to getOrLoad.
                const std::string programPath =
                    scripts->contains(program) ? program : resolveDescriptionPath(program, descriptionFolder);
                // A path that exists but is not a regular file is refused before loading is tried.
                if (!scripts->contains(programPath) && isSpecialFile(programPath))
                    throw std::runtime_error("Failed to add script " + program);
                script = scripts->getOrLoad(programPath);
            } else {
                // Without program files, only registered names are accepted.
                script = scripts->find(program);
            }
            if (!script)
                throw std::runtime_error("Failed to add script " + program);
            Team* team = loading->addTeam(name, script);
            // The program string is kept as written, for the log and the result.
            team->setProgramName(program);
            team->setRobotConfig(robotConfig);
            team->setBaseConfig(baseConfig);
            logLine("Adding team " + name + " (" + program + ")");
        } else if (word == "map") {
            // Only one map statement of any kind is accepted per file.
            if (loading->getMap())
                throw std::runtime_error("Duplicate statement: " + word);
            const std::string mapWord = readOperand(words, word);
            const std::string line = setDrawnMap(*loading, mapWord, resolveDescriptionPath(mapWord, descriptionFolder));
            // Records the seed in use, as for a random map; the drawing places every base.
            if (placementSeed)
                loading->placeBases(0, 0, *placementSeed);
            else
                loading->placeBases(0, 0);
            logLine(line);
        } else if (word == "rmap" || word == "smap") {
            if (loading->getMap())
                throw std::runtime_error("Duplicate statement: " + word);
            const bool symmetric = word == "smap";
            std::string statement = word;
            // The four counts follow in order: width, height, team bases and neutral bases.
            const std::uint32_t width = readCount(words, word, statement);
            const std::uint32_t height = readCount(words, word, statement);
            const std::uint32_t teamBases = readCount(words, word, statement);
            const std::uint32_t neutralBases = readCount(words, word, statement);
            const std::string size = std::to_string(width) + "x" + std::to_string(height);
            if (width == 0 || height == 0)
                throw std::runtime_error("Map too small: " + size + " (at least 1 on a side)");
            // The product is taken in 64 bits, so sides as large as 65536 cannot wrap before the
            // limits are compared.
            const std::uint64_t cells = static_cast<std::uint64_t>(width) * height;
            if (width > MAX_MAP_SIDE || height > MAX_MAP_SIDE || cells > MAX_MAP_CELLS)
                throw std::runtime_error("Map too large: " + size + " (at most " + std::to_string(MAX_MAP_CELLS) +
                                         " cells and " + std::to_string(MAX_MAP_SIDE) + " on a side)");
            // The sum is taken in 64 bits for the same reason.
            const std::uint64_t bases = static_cast<std::uint64_t>(teamBases) + neutralBases;
            if (bases > MAX_BASES)
                throw std::runtime_error("Too many bases: " + std::to_string(bases) + " (at most " +
                                         std::to_string(MAX_BASES) + ")");
            // Neutral bases alone need no team.
            if (teamBases > 0 && loading->getTeams().empty())
                throw std::runtime_error("Can't place team bases without a team");
            std::shared_ptr<GameMap> map;
            if (symmetric)
                map = std::make_shared<SymmetricGameMap>(static_cast<std::int32_t>(width),
                                                         static_cast<std::int32_t>(height));
            else
                map = std::make_shared<RectangularGameMap>(static_cast<std::int32_t>(width),
                                                           static_cast<std::int32_t>(height));
            // Placement would run out of cells anyway, after a long random search.
            if (bases > static_cast<std::uint64_t>(map->getCellCount()))
                throw std::runtime_error("Can't find free cell");
            // The map is set before placement, which places bases on it.
            loading->setMap(map);
            if (symmetric) {
                if (placementSeed)
                    loading->placeBasesSymmetrically(static_cast<int>(teamBases), static_cast<int>(neutralBases),
                                                     *placementSeed);
                else
                    loading->placeBasesSymmetrically(static_cast<int>(teamBases), static_cast<int>(neutralBases));
                logLine("Setting map " + size + " (symmetric)");
                // continue skips the rectangular placement below.
                continue;
            }
            if (placementSeed)
                loading->placeBases(static_cast<int>(teamBases), static_cast<int>(neutralBases), *placementSeed);
            else
                loading->placeBases(static_cast<int>(teamBases), static_cast<int>(neutralBases));
            logLine("Setting map " + size);
        } else {
            throw std::runtime_error("Invalid or unknown tag: " + word);
        }
    }
    // Statements that declare teams but build no map are rejected.
    if (!loading->getMap())
        throw std::runtime_error("Missing map statement (rmap, smap or map) in game file " + name);
    // The swap is applied after every statement has been read, so the teams are in file order, and
    // it works only for exactly two teams.
    if (sidesSwapped) {
        const std::vector<Team*>& teams = loading->getTeams();
        if (teams.size() != 2)
            throw std::runtime_error("Can't swap sides in game file " + name + ": it has " +
                                     std::to_string(teams.size()) + " teams, not two");
        // The log line names the program each team plays after the exchange.
        teams[0]->exchangeProgramWith(*teams[1]);
        logLine("Sides swapped: " + teams[0]->getName() + " plays " + teams[0]->getProgramName() + ", " +
                teams[1]->getName() + " plays " + teams[1]->getProgramName());
    }
    return loading;
}

void GameSession::setNativeLibrarySettings(const NativeLibrarySettings& settings)
{
    refuseWhileRunning("change how native libraries run");
    scripts->setNativeLibrarySettings(settings);
}

void GameSession::addListener(GameListener* listener)
{
    refuseWhileRunning("add a listener");
    listeners.push_back(listener);
}

void GameSession::start()
{
    // Without a world, or while running is still set, start does nothing.
    if (!world || running.load())
        return;
    // A run that ended on request or on an error has a thread left to collect.
    if (thread.joinable())
        thread.join();
    // Both flags are set before the thread exists, so refuseWhileRunning and a second start see
    // the run at once; both are cleared again if creating the thread throws.
    running.store(true);
    workerActive.store(true);
    try {
        thread = std::thread(&GameSession::run, this);
    } catch (...) {
        workerActive.store(false);
        running.store(false);
        throw;
    }
}

void GameSession::stop()
{
    // Clearing running asks the worker to stop after its current turn, and wait then collects the
    // thread.
    running.store(false);
    wait();
}

void GameSession::wait()
{
    // A listener on the worker thread that calls stop or wait would otherwise join its own thread;
    // sessionOfThisThread lets it skip the join.
    if (sessionOfThisThread != this && thread.joinable())
        thread.join();
}

std::optional<unsigned int> GameSession::getUsedSeed() const
{
    if (!world)
        return std::nullopt;
    // Gives the seed the world actually used.
    return world->getPlacementSeed();
}

bool GameSession::isFinished() const
{
    return world && world->winner() != nullptr;
}

GameResult GameSession::playToEnd(std::int32_t maxTurns)
{
    if (!world)
        throw std::runtime_error("No game loaded");
    // The given limit applies only to this call and is restored afterwards.
    const std::int32_t previousLimit = turnLimit.load();
    turnLimit.store(maxTurns);
    start();
    // wait returns once the run ends by a winner, the limit, an error or a stop.
    wait();
    const GameResult result = getResult();
    turnLimit.store(previousLimit);
    // A run that ends by itself leaves running set; clearing it lets the next start play.
    stop();
    return result;
}

GameResult GameSession::getResult() const
{
    GameResult result(*world, getTurnsPlayed());
    result.error = runError;
    // A game with a winner, a forfeited survivor or an error is neither limited nor stopped.
    // Otherwise, with a limit of 100, 100 turns sets turnLimitReached; with a limit of 0 the game
    // counts as stopped.
    if (!result.hasWinner() && !result.survivorForfeited && result.error.empty()) {
        const std::int32_t limit = turnLimit.load();
        result.turnLimitReached = limit > 0 && result.turns >= limit;
        result.stopped = !result.turnLimitReached;
    }
    return result;
}

void GameSession::run()
{
    // Marks the worker thread, so that stop and wait called from inside it skip the join.
    sessionOfThisThread = this;
    setThreadRunFlag(&running);
    // Each run starts with no error and no turns counted.
    runError.clear();
    turnsPlayed.store(0);
    std::int32_t iteration = 0;
    try {
        TurnResolver resolver(world.get());
        notifyStarted();
        // A limit of zero or less means no limit; a limit of 3 plays iterations 0, 1 and 2.
        const auto withinLimit = [this](std::int32_t turns) {
            const std::int32_t limit = turnLimit.load();
            return limit <= 0 || turns < limit;
        };
        while (running.load() && !world->winner() && withinLimit(iteration)) {
            const std::exception_ptr failure = playWholeTurn(resolver, iteration);
            // A failed turn still counts as played, because playWholeTurn has finished it before
            // the error is rethrown.
            turnsPlayed.store(++iteration);
            if (failure)
                std::rethrow_exception(failure);
        }
    } catch (const std::exception& error) {
        runError = error.what();
    } catch (...) {
        runError = "unknown error";
    }
    // Only an error clears running; after a normal end it stays set until stop.
    if (!runError.empty()) {
        std::cerr << "Game session " << id << " stopped after " << iteration << " turns: " << runError << std::endl;
        running.store(false);
    }
    // Listeners hear the finish after an error too.
    notifyFinished(iteration);
    setThreadRunFlag(nullptr);
    sessionOfThisThread = nullptr;
    // The last touch of the session: from here on the caller may change it.
    workerActive.store(false);
}

// Whatever fails within a turn, the turn ends whole before the error ends
// the run: its snapshot reaches every listener (after a program's error too)
// and its end-of-turn step is played, so that a run continued later goes on
// from a whole turn, with the bases' cooldowns counted. Returns the failure.
std::exception_ptr GameSession::playWholeTurn(TurnResolver& resolver, std::int32_t iteration)
{
    std::exception_ptr failure;
    try {
        resolver.playTurn();
    } catch (...) {
        failure = std::current_exception();
    }
    // The snapshot is numbered with the iteration before the counter is raised.
    const GameState state(*world, iteration);
    failure = tellEveryListener([&state](GameListener* listener) { listener->gameUpdated(state); }, failure);
    // After a failure, the end-of-turn step runs only when the resolver reports the turn as
    // settled.
    if (!failure || resolver.isTurnSettled())
        resolver.endTurn();
    return failure;
}

// Every listener hears the event even when one of them throws. Returns the
// first failure (or the one given); any further one is written to standard error.
std::exception_ptr GameSession::tellEveryListener(const std::function<void(GameListener*)>& event,
                                                  std::exception_ptr failure)
{
    for (GameListener* listener : listeners) {
        try {
            event(listener);
        } catch (...) {
            // The first failure is kept and returned; later ones only go to standard error.
            if (failure)
                reportListenerFailure(std::current_exception());
            else
                failure = std::current_exception();
        }
    }
    return failure;
}

void GameSession::reportListenerFailure(const std::exception_ptr& failure) const
{
    try {
        // Rethrowing the stored exception is how its message is reached.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        std::cerr << "Game session " << id << ": listener failed: " << error.what() << std::endl;
    } catch (...) {
        std::cerr << "Game session " << id << ": listener failed" << std::endl;
    }
}

void GameSession::notifyFinished(std::int32_t iteration)
{
    const GameState state(*world, iteration);
    // Failures here are only written to standard error, because run has already recorded its
    // outcome.
    if (auto failure = tellEveryListener([&state](GameListener* listener) { listener->gameUpdated(state); }))
        reportListenerFailure(failure);
    if (auto failure = tellEveryListener([](GameListener* listener) { listener->gameFinished(); }))
        reportListenerFailure(failure);
}

void GameSession::notifyStarted()
{
    // gameStarted is not guarded per listener: a listener that throws keeps the rest from hearing
    // it, and run keeps the exception as runError before any turn is played.
    const GameInitState state(*world);
    for (GameListener* listener : listeners)
        listener->gameStarted(state);
}

} // namespace krellix
