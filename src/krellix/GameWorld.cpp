/*
 * Holds one game's map, teams, robots and bases. Each object is owned by a shared pointer in an
 * id-keyed map, while a parallel vector of raw pointers keeps creation order for every loop.
 * Objects added while a map exists are also placed on it, and removals take them off again. Base
 * placement first checks its preconditions, then stores the seed and seeds the generator, then
 * adds bases one by one, so a given seed can repeat a placement.
 */
#include "krellix/GameWorld.h"

#include "krellix/Random.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace krellix {

// Neutral bases use defaultBaseConfig until setNeutralBaseConfig replaces it.
GameWorld::GameWorld() : neutralBaseConfig(defaultBaseConfig()) {}

void GameWorld::setNeutralBaseConfig(std::shared_ptr<BaseConfig> config)
{
    formerNeutralBaseConfigs.push_back(neutralBaseConfig);
    neutralBaseConfig = std::move(config);
}

Team* GameWorld::addTeam(const std::string& name, Script* script)
{
    // Teams, robots and bases each have their own id sequence starting at 0 in every world.
    auto team = std::make_shared<Team>(nextTeamId++, name, script);
    Team* result = team.get();
    teamsById.emplace(result->getId(), std::move(team));
    teams.push_back(result);
    return result;
}

GameRobot* GameWorld::addRobot(Team* team, const Coord& coord)
{
    // The robot takes its team's robot config, so team must not be null here.
    auto robot = std::make_shared<GameRobot>(nextRobotId++, team->getRobotConfig());
    GameRobot* result = robot.get();
    result->setTeam(team);
    result->setCoord(coord);
    // Without a map the robot only carries its coordinate, and no cell records it.
    if (map)
        map->placeObject(result, coord);
    robotsById.emplace(result->getId(), std::move(robot));
    robots.push_back(result);
    return result;
}

GameBase* GameWorld::addBase(Team* team, const Coord& coord)
{
    // A null team makes a neutral base with the neutral config current at that moment.
    auto base = std::make_shared<GameBase>(nextBaseId++, team ? team->getBaseConfig() : neutralBaseConfig);
    GameBase* result = base.get();
    result->setTeam(team);
    result->setCoord(coord);
    if (map)
        map->placeObject(result, coord);
    basesById.emplace(result->getId(), std::move(base));
    bases.push_back(result);
    return result;
}

void GameWorld::removeRobot(GameRobot* robot)
{
    removeRobots({robot});
}

void GameWorld::removeRobots(const std::vector<GameRobot*>& doomed)
{
    // Each robot of this world once: a repeat or a stranger sharing an id would
    // otherwise release a live robot.
    std::unordered_set<GameRobot*> removing;
    // Example: with doomed {a, a}, the set holds a once. In the second loop only the first a
    // erases from the set; the repeat gets 0 and is skipped, so a's owning entry is released once.
    for (GameRobot* robot : doomed) {
        auto owned = robotsById.find(robot->getId());
        if (owned != robotsById.end() && owned->second.get() == robot)
            removing.insert(robot);
    }
    if (removing.empty())
        return;
    // One erase-remove pass keeps the survivors in order and scans robots once, however many are
    // doomed.
    robots.erase(std::remove_if(robots.begin(), robots.end(),
                                [&removing](GameRobot* robot) { return removing.count(robot) != 0; }),
                 robots.end());
    // The owning entry goes last, because map removal and getId still use the robot.
    for (GameRobot* robot : doomed) {
        if (removing.erase(robot) == 0)
            continue;
        if (map)
            map->removeObject(robot);
        robotsById.erase(robot->getId());
    }
}

void GameWorld::placeBases(int teamBases, int neutralBases)
{
    // The clock value is truncated to unsigned int. placementSeed still records it, so the
    // placement can be repeated.
    placeBases(teamBases, neutralBases, static_cast<unsigned int>(std::time(nullptr)));
}

void GameWorld::placeBases(int teamBases, int neutralBases, unsigned int seed)
{
    // Both checks run before seeding, so a refused call leaves the world and its stored seed
    // unchanged.
    if (teamBases > 0 && teams.empty())
        throw std::runtime_error("Can't place team bases without a team");
    if (!map && (teamBases > 0 || neutralBases > 0))
        throw std::runtime_error("Can't place bases without a map");
    placementSeed = seed;
    seedRandom(seed);
    dealBases(teamBases, neutralBases);
}

void GameWorld::dealBases(int teamBases, int neutralBases)
{
    for (int i = 0; i < teamBases; ++i) {
        // Team bases rotate over the teams: 5 bases with 2 teams go to teams 0, 1, 0, 1, 0, giving
        // team 0 three.
        Team* team = teams[static_cast<std::size_t>(i) % teams.size()];
        // Every base wants a distance of at least 5 from the bases already placed and a radius-2
        // area on the map.
        addBase(team, findBasePlace(5, 2));
    }
    for (int i = 0; i < neutralBases; ++i)
        addBase(nullptr, findBasePlace(5, 2));
}

bool GameWorld::isFarFromBases(const Coord& candidate, int minimumDistance) const
{
    // Neutral bases count too, so every base keeps its distance from all the earlier ones.
    return std::none_of(bases.begin(), bases.end(),
                        [&](const GameBase* base) { return base->getCoord().distanceTo(candidate) < minimumDistance; });
}

Coord GameWorld::findBasePlace(int minimumDistance, int radius) const
{
    // Up to 50 random free cells are tried. If none passes both rules, one more draw is taken
    // whatever its surroundings, so a crowded map still gets its base, possibly near another.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const Coord candidate = map->getRandomFreeCell()->getCoord();
        if (isFarFromBases(candidate, minimumDistance) && map->isAreaOnMap(candidate, radius))
            return candidate;
    }
    return map->getRandomFreeCell()->getCoord();
}

void GameWorld::placeBasesSymmetrically(int teamBases, int neutralBases)
{
    placeBasesSymmetrically(teamBases, neutralBases, static_cast<unsigned int>(std::time(nullptr)));
}

void GameWorld::placeBasesSymmetrically(int teamBases, int neutralBases, unsigned int seed)
{
    // Every refusal comes before seeding and before any base is added, so a refused call changes
    // nothing.
    if (teamBases > 0 && teams.size() != 2)
        throw std::runtime_error("Symmetric team bases need two teams, not " + std::to_string(teams.size()));
    if (teamBases > 0 && teamBases % 2 != 0)
        throw std::runtime_error("Symmetric team bases come in pairs: " + std::to_string(teamBases) +
                                 " is an odd number");
    const std::optional<PointSymmetry> symmetry = map ? PointSymmetry::of(*map) : std::nullopt;
    if (!symmetry && (teamBases > 0 || neutralBases > 0))
        throw std::runtime_error("Can't place bases symmetrically: the map is not point-symmetric");
    const std::optional<Coord> centre = symmetry ? symmetry->centre() : std::nullopt;
    // With 3 neutral bases, one goes on the centre and one mirrored pair elsewhere.
    const bool neutralOnCentre = neutralBases > 0 && neutralBases % 2 != 0;
    if (neutralOnCentre && (!centre || !map->hasCell(*centre)))
        throw std::runtime_error("An odd number of symmetric neutral bases needs a centre cell, and this map has none");
    placementSeed = seed;
    seedRandom(seed);
    // Each pair gives teams[0] a cell and teams[1] its mirror, so 4 team bases give each team two.
    for (int pair = 0; pair < teamBases / 2; ++pair) {
        const Coord place = findMirroredBasePlace(*symmetry, 5, 2);
        addBase(teams[0], place);
        addBase(teams[1], symmetry->mirror(place));
    }
    if (neutralOnCentre) {
        // Pairs never take the centre cell, because its mirror is itself, so only the cell's state
        // before placement can block it.
        if (!map->getCell(*centre)->isFree())
            throw std::runtime_error("Can't find free cell");
        addBase(nullptr, *centre);
    }
    for (int pair = 0; pair < neutralBases / 2; ++pair) {
        const Coord place = findMirroredBasePlace(*symmetry, 5, 2);
        addBase(nullptr, place);
        addBase(nullptr, symmetry->mirror(place));
    }
}

Coord GameWorld::findMirroredBasePlace(const PointSymmetry& symmetry, int minimumDistance, int radius) const
{
    const auto pairs = [&](const Coord& candidate) {
        // A candidate pairs only if it is not the centre and its mirror is still free. The
        // candidate itself comes from getRandomFreeCell, so it is free already.
        const Coord mirror = symmetry.mirror(candidate);
        return mirror != candidate && map->getCell(mirror)->isFree();
    };
    for (int attempt = 0; attempt < 50; ++attempt) {
        const Coord candidate = map->getRandomFreeCell()->getCoord();
        const Coord mirror = symmetry.mirror(candidate);
        // Both cells of the pair must keep the minimum distance from placed bases and from each
        // other. Only the candidate's area is checked against the map.
        if (pairs(candidate) && candidate.distanceTo(mirror) >= minimumDistance &&
            isFarFromBases(candidate, minimumDistance) && isFarFromBases(mirror, minimumDistance) &&
            map->isAreaOnMap(candidate, radius))
            return candidate;
    }
    // As findBasePlace falls back to any free cell, any pair of free cells.
    // Symmetric placement leaves the mirror of every free cell free, so only
    // a draw of the centre cell misses.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const Coord candidate = map->getRandomFreeCell()->getCoord();
        if (pairs(candidate))
            return candidate;
    }
    // This is reached after 100 draws without a pair. Bases added earlier in the same placement
    // stay in the world.
    throw std::runtime_error("Can't find free cell");
}

GameRobot* GameWorld::constructRobot(GameBase* base)
{
    // A missing map, no free neighbour or a neutral base each give null, and then no robot is
    // added.
    GameCell* cell = map ? map->findFreeNeighbour(base->getCoord()) : nullptr;
    if (!cell || !base->getTeam())
        return nullptr;
    return addRobot(base->getTeam(), cell->getCoord());
}

int GameWorld::countRobots(std::int32_t teamId) const
{
    // Robots without a team never count, whatever teamId is asked for.
    return static_cast<int>(std::count_if(robots.begin(), robots.end(), [teamId](const GameRobot* robot) {
        return robot->getTeam() && robot->getTeam()->getId() == teamId;
    }));
}

Team* GameWorld::winner() const
{
    std::unordered_set<std::int32_t> teamsWithRobots;
    for (const GameRobot* robot : robots) {
        // A robot without a team plays for nobody.
        if (!robot->getTeam())
            continue;
        teamsWithRobots.insert(robot->getTeam()->getId());
        // This returns as soon as a second team appears, so a mixed field stops the scan early.
        if (teamsWithRobots.size() > 1)
            return nullptr;
    }
    if (teamsWithRobots.empty())
        return nullptr;
    // The id is looked up in this world's teams, so a robot whose team is not among them yields
    // null.
    const std::int32_t id = *teamsWithRobots.begin();
    for (Team* team : teams)
        if (team->getId() == id)
            return team;
    return nullptr;
}

void GameWorld::recordForfeit(Team* team, std::int32_t turn, const std::string& cause)
{
    // Repeated forfeits are ignored, so the first turn and cause stay on record.
    if (team->hasForfeited())
        return;
    team->markForfeited();
    forfeits.push_back(TeamForfeit{team->getId(), team->getName(), team->getProgramName(), turn, cause});
}

} // namespace krellix
