#include "krellix/GameSession.h"

#include "krellix/BuiltinScripts.h"
#include "krellix/GameListener.h"
#include "krellix/GameWorld.h"
#include "krellix/LocalScript.h"
#include "krellix/RectangularGameMap.h"
#include "krellix/RunControl.h"
#include "krellix/ScriptRegistry.h"
#include "krellix/TurnResolver.h"

#include <filesystem>
#include <fstream>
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
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool isSpecialFile(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

std::string readOperand(std::istream& in, const std::string& statement)
{
    std::string word;
    if (!(in >> word))
        throw std::runtime_error("Incomplete statement: " + statement);
    return word;
}

std::uint32_t readCount(std::istream& in, std::string& statement)
{
    const std::string word = readOperand(in, statement);
    statement += " " + word;
    std::uint64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            throw std::runtime_error("Invalid operand of rmap: " + word);
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max())
            throw std::runtime_error("Invalid operand of rmap: " + word);
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

GameSession::GameSession(std::int32_t id) : id(id), scripts(std::make_unique<ScriptRegistry>()), log(&std::cout)
{
    registerBuiltinScripts();
}

GameSession::~GameSession()
{
    stop();
}

void GameSession::registerBuiltinScripts()
{
    scripts->add("bot", std::make_shared<LocalScript>(&bot));
    scripts->add("smartbot", std::make_shared<LocalScript>(&smartbot));
}

// The worker thread reads the world and the listener list without locks.
void GameSession::refuseWhileRunning(const char* what) const
{
    if (running.load())
        throw std::runtime_error(std::string("Can't ") + what + " while the game is running");
}

void GameSession::load(const std::string& path)
{
    refuseWhileRunning("load a game");
    auto loaded = loadWorld(path);
    world = std::move(loaded);
}

void GameSession::setWorld(std::shared_ptr<GameWorld> value)
{
    refuseWhileRunning("replace the world");
    world = std::move(value);
}

void GameSession::logLine(const std::string& line) const
{
    if (log)
        *log << line << std::endl;
}

std::shared_ptr<GameWorld> GameSession::loadWorld(const std::string& path)
{
    std::ifstream in;
    if (isReadableFile(path))
        in.open(path);
    if (!in.is_open())
        throw std::runtime_error("Failed to open game file " + path);
    return loadWorld(in, path);
}

std::shared_ptr<GameWorld> GameSession::loadWorld(std::istream& in, const std::string& name)
{
    auto loading = std::make_shared<GameWorld>();
    auto robotConfig = std::make_shared<RobotConfig>();
    auto baseConfig = std::make_shared<BaseConfig>();

    std::string word;
    while (in >> word) {
        if (word[0] == '#' || word[0] == '%') {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            continue;
        }
        if (word == "config") {
            const std::string configPath = readOperand(in, word);
            if (!isReadableFile(configPath))
                throw std::runtime_error("Failed to open file " + configPath);
            auto nextRobotConfig = std::make_shared<RobotConfig>(configPath);
            if (nextRobotConfig->getMemorySize() > MAX_ROBOT_BUFFER_SIZE ||
                nextRobotConfig->getMessageSize() > MAX_ROBOT_BUFFER_SIZE)
                throw std::runtime_error("Robot memory and message sizes above " +
                                         std::to_string(MAX_ROBOT_BUFFER_SIZE) + " are refused in " + configPath);
            auto nextBaseConfig = std::make_shared<BaseConfig>(configPath);
            robotConfig = std::move(nextRobotConfig);
            baseConfig = std::move(nextBaseConfig);
            loading->setNeutralBaseConfig(baseConfig);
            logLine("Loading config " + configPath);
        } else if (word == "team") {
            const std::string name = readOperand(in, word);
            const std::string program = readOperand(in, word + " " + name);
            Script* script = nullptr;
            if (programFilesAllowed) {
                if (!scripts->contains(program) && isSpecialFile(program))
                    throw std::runtime_error("Failed to add script " + program);
                script = scripts->getOrLoad(program);
            } else {
                script = scripts->find(program);
            }
            if (!script)
                throw std::runtime_error("Failed to add script " + program);
            Team* team = loading->addTeam(name, script);
            team->setProgramName(program);
            team->setRobotConfig(robotConfig);
            team->setBaseConfig(baseConfig);
            logLine("Adding team " + name + " (" + program + ")");
        } else if (word == "rmap") {
            if (loading->getMap())
                throw std::runtime_error("Duplicate statement: rmap");
            std::string statement = word;
            const std::uint32_t width = readCount(in, statement);
            const std::uint32_t height = readCount(in, statement);
            const std::uint32_t teamBases = readCount(in, statement);
            const std::uint32_t neutralBases = readCount(in, statement);
            const std::string size = std::to_string(width) + "x" + std::to_string(height);
            const std::uint64_t cells = static_cast<std::uint64_t>(width) * height;
            if (width > MAX_MAP_SIDE || height > MAX_MAP_SIDE || cells > MAX_MAP_CELLS)
                throw std::runtime_error("Map too large: " + size + " (at most " + std::to_string(MAX_MAP_CELLS) +
                                         " cells and " + std::to_string(MAX_MAP_SIDE) + " on a side)");
            const std::uint64_t bases = static_cast<std::uint64_t>(teamBases) + neutralBases;
            if (bases > MAX_BASES)
                throw std::runtime_error("Too many bases: " + std::to_string(bases) + " (at most " +
                                         std::to_string(MAX_BASES) + ")");
            if (teamBases > 0 && loading->getTeams().empty())
                throw std::runtime_error("Can't place team bases without a team");
            // Placement would run out of cells anyway, after a long random search.
            if (bases > cells)
                throw std::runtime_error("Can't find free cell");
            loading->setMap(std::make_shared<RectangularGameMap>(static_cast<std::int32_t>(width),
                                                                 static_cast<std::int32_t>(height)));
            if (placementSeed)
                loading->placeBases(static_cast<int>(teamBases), static_cast<int>(neutralBases), *placementSeed);
            else
                loading->placeBases(static_cast<int>(teamBases), static_cast<int>(neutralBases));
            logLine("Setting map " + size);
        } else {
            throw std::runtime_error("Invalid or unknown tag: " + word);
        }
    }
    if (!loading->getMap())
        throw std::runtime_error("Missing rmap statement in game file " + name);
    return loading;
}

void GameSession::addListener(GameListener* listener)
{
    refuseWhileRunning("add a listener");
    listeners.push_back(listener);
}

void GameSession::start()
{
    if (!world || running.load())
        return;
    // A run that ended on request or on an error has a thread left to collect.
    if (thread.joinable())
        thread.join();
    running.store(true);
    try {
        thread = std::thread(&GameSession::run, this);
    } catch (...) {
        running.store(false);
        throw;
    }
}

void GameSession::stop()
{
    running.store(false);
    wait();
}

void GameSession::wait()
{
    if (sessionOfThisThread != this && thread.joinable())
        thread.join();
}

std::optional<unsigned int> GameSession::getUsedSeed() const
{
    if (!world)
        return std::nullopt;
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
    const std::int32_t previousLimit = turnLimit.load();
    turnLimit.store(maxTurns);
    start();
    wait();
    const GameResult result = getResult();
    turnLimit.store(previousLimit);
    stop();
    return result;
}

GameResult GameSession::getResult() const
{
    GameResult result(*world, getTurnsPlayed());
    result.error = runError;
    if (!result.hasWinner() && result.error.empty()) {
        const std::int32_t limit = turnLimit.load();
        result.turnLimitReached = limit > 0 && result.turns >= limit;
        result.stopped = !result.turnLimitReached;
    }
    return result;
}

void GameSession::run()
{
    sessionOfThisThread = this;
    setThreadRunFlag(&running);
    runError.clear();
    turnsPlayed.store(0);
    std::int32_t iteration = 0;
    try {
        TurnResolver resolver(world.get());
        notifyStarted();
        const auto withinLimit = [this](std::int32_t turns) {
            const std::int32_t limit = turnLimit.load();
            return limit <= 0 || turns < limit;
        };
        while (running.load() && !world->winner() && withinLimit(iteration)) {
            resolver.playTurn();
            notifyUpdated(iteration);
            resolver.endTurn();
            turnsPlayed.store(++iteration);
        }
    } catch (const std::exception& error) {
        runError = error.what();
    } catch (...) {
        runError = "unknown error";
    }
    if (!runError.empty()) {
        std::cerr << "Game session " << id << " stopped after " << iteration << " turns: " << runError << std::endl;
        running.store(false);
    }
    notifyFinished(iteration);
    setThreadRunFlag(nullptr);
    sessionOfThisThread = nullptr;
}

// The closing events reach every listener even when one of them throws.
void GameSession::notifyFinished(std::int32_t iteration)
{
    const GameState state(*world, iteration);
    for (GameListener* listener : listeners) {
        try {
            listener->gameUpdated(state);
        } catch (const std::exception& error) {
            std::cerr << "Game session " << id << ": listener failed: " << error.what() << std::endl;
        } catch (...) {
            std::cerr << "Game session " << id << ": listener failed" << std::endl;
        }
    }
    for (GameListener* listener : listeners) {
        try {
            listener->gameFinished();
        } catch (const std::exception& error) {
            std::cerr << "Game session " << id << ": listener failed: " << error.what() << std::endl;
        } catch (...) {
            std::cerr << "Game session " << id << ": listener failed" << std::endl;
        }
    }
}

void GameSession::notifyStarted()
{
    const GameInitState state(*world);
    for (GameListener* listener : listeners)
        listener->gameStarted(state);
}

void GameSession::notifyUpdated(std::int32_t iteration)
{
    const GameState state(*world, iteration);
    for (GameListener* listener : listeners)
        listener->gameUpdated(state);
}

} // namespace krellix
