#pragma once

#include "krellix/BaseConfig.h"
#include "krellix/Coord.h"
#include "krellix/GameBase.h"
#include "krellix/GameMap.h"
#include "krellix/GameRobot.h"
#include "krellix/PointSymmetry.h"
#include "krellix/Team.h"
#include "krellix/TeamForfeit.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace krellix {

class Script;

// One game: the map, the teams, the robots and the bases. Every list is in
// creation order, which is ascending id order and the order of every turn loop.
class GameWorld {
public:
    GameWorld();
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    const std::shared_ptr<GameMap>& getMap() const { return map; }
    void setMap(std::shared_ptr<GameMap> value) { map = std::move(value); }
    const std::shared_ptr<BaseConfig>& getNeutralBaseConfig() const { return neutralBaseConfig; }
    // Affects neutral bases placed afterwards; earlier ones keep their record.
    void setNeutralBaseConfig(std::shared_ptr<BaseConfig> config);

    Team* addTeam(const std::string& name, Script* script);
    GameRobot* addRobot(Team* team, const Coord& coord);
    GameBase* addBase(Team* team, const Coord& coord);
    void removeRobot(GameRobot* robot);
    // Removes several robots at once, keeping the order of the others.
    void removeRobots(const std::vector<GameRobot*>& doomed);

    // Seeds the thread's generator with the current time, then deals team
    // bases to the teams in rotation and places the neutral ones.
    void placeBases(int teamBases, int neutralBases);
    // The same with a given seed, so that a game can be repeated.
    void placeBases(int teamBases, int neutralBases, unsigned int seed);
    Coord findBasePlace(int minimumDistance, int radius) const;
    // Places the bases point-symmetrically about the centre of a map that is
    // point-symmetric: every base of the first team mirrors one of the
    // second's, and neutral bases come in mirrored pairs and, when their
    // number is odd, one on the centre cell. Seeded like placeBases; a
    // different number of teams, an odd number of team bases, or an odd
    // number of neutral bases on a map without a centre cell is refused
    // before any base is placed.
    void placeBasesSymmetrically(int teamBases, int neutralBases);
    void placeBasesSymmetrically(int teamBases, int neutralBases, unsigned int seed);
    // The seed of the last base placement.
    unsigned int getPlacementSeed() const { return placementSeed; }

    // Puts a new robot of the base's team in the base's first free neighbouring cell, if any.
    GameRobot* constructRobot(GameBase* base);
    int countRobots(std::int32_t teamId) const;
    // The only team that still has robots, or null.
    Team* winner() const;

    const std::vector<GameRobot*>& getRobots() const { return robots; }
    const std::vector<GameBase*>& getBases() const { return bases; }
    const std::vector<Team*>& getTeams() const { return teams; }

    // The team gives up: its robots stand idle for the rest of the game. A
    // team forfeits once; later calls for it are ignored.
    void recordForfeit(Team* team, std::int32_t turn, const std::string& cause);
    // In the order the teams forfeited.
    const std::vector<TeamForfeit>& getForfeits() const { return forfeits; }

private:
    void dealBases(int teamBases, int neutralBases);
    // No base placed so far is closer than minimumDistance.
    bool isFarFromBases(const Coord& candidate, int minimumDistance) const;
    // A free cell whose mirror is another free cell, chosen by the rules of findBasePlace for both.
    Coord findMirroredBasePlace(const PointSymmetry& symmetry, int minimumDistance, int radius) const;

    std::shared_ptr<GameMap> map;
    std::map<std::int32_t, std::shared_ptr<GameRobot>> robotsById;
    std::map<std::int32_t, std::shared_ptr<GameBase>> basesById;
    std::map<std::int32_t, std::shared_ptr<Team>> teamsById;
    std::vector<GameRobot*> robots;
    std::vector<GameBase*> bases;
    std::vector<Team*> teams;
    std::vector<TeamForfeit> forfeits;
    std::int32_t nextRobotId = 0;
    std::int32_t nextBaseId = 0;
    std::int32_t nextTeamId = 0;
    std::shared_ptr<BaseConfig> neutralBaseConfig;
    unsigned int placementSeed = 0;
    // Neutral bases may still refer to records replaced since.
    std::vector<std::shared_ptr<BaseConfig>> formerNeutralBaseConfigs;
};

} // namespace krellix
