// Writes the seed corpus of the replay reader's fuzz target into the given
// directory: short replays of real games, one of them cut short, two made of
// chunks that inflate to much more than they take (the stuff of allocation
// bombs), and the raw payloads of a few chunks. Run it from the project root.

#include "krellix/GameListener.h"
#include "krellix/GameSession.h"
#include "krellix/ReplayCodec.h"
#include "krellix/ReplayRecorder.h"
#include "krellix/ReplayWriter.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace krellix;

class FrameLog : public GameListener {
public:
    void gameStarted(const GameInitState& state) override { init = state; }
    void gameUpdated(const GameState& state) override { frames.push_back(state); }
    void gameFinished() override {}

    GameInitState init;
    std::vector<GameState> frames;
};

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Records turns of the game into path and returns what was played.
FrameLog record(const std::string& gameFile, const std::string& text, unsigned int seed, int turns,
                const std::string& path)
{
    GameSession session(0);
    session.setLog(nullptr);
    session.setPlacementSeed(seed);
    std::istringstream description(text);
    session.setWorld(session.loadWorld(description, gameFile));
    ReplayRecorder recorder(path, ReplayRecorder::describe(*session.getWorld(), gameFile, 0));
    FrameLog log;
    session.addListener(&recorder);
    session.addListener(&log);
    session.playToEnd(turns);
    return log;
}

// A map of many cells and a frame of many robots: under 2 KB that inflate
// to some 50 KB, for mutations to turn into bombs. Larger seeds cost the
// target most of its speed (10,000 robots: 133 runs a second, 1,000: 1,300).
void writeCrowd(const std::string& path)
{
    GameInitState init;
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 1000; ++column)
            init.cells.emplace_back(column, row);
    init.teams = {{0, "Red"}};
    GameState crowd;
    for (int id = 0; id < 1000; ++id) {
        RobotState& robot = crowd.robots.emplace_back();
        robot.id = id;
        robot.teamId = 0;
        robot.coord = Coord(id % 1000, id / 1000);
    }
    ReplayWriter writer(path, ReplayMetadata());
    writer.writeInitState(init);
    writer.writeFrame(crowd);
    writer.finish();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_replay_corpus DIRECTORY\n";
        return 2;
    }
    const std::string directory = argv[1];
    std::filesystem::create_directories(directory);

    const FrameLog duel = record("duel.txt",
                                 "config examples/configs/standard.cfg team Red bot team Blue smartbot "
                                 "rmap 12 8 2 1",
                                 1, 40, directory + "/duel.krx");
    record("quiet.txt", "team A bot team B bot rmap 6 4 0 1", 2, 3, directory + "/quiet.krx");

    writeCrowd(directory + "/crowd.krx");

    std::ifstream in(directory + "/duel.krx", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(directory + "/duel-cut.krx", std::ios::binary) << whole.substr(0, whole.size() * 2 / 3);

    writeBytes(directory + "/init.raw", ReplayCodec::encodeInitState(duel.init));
    const std::size_t middle = duel.frames.size() / 2;
    writeBytes(directory + "/key-frame.raw", ReplayCodec::encodeFrame(duel.frames[middle], nullptr));
    writeBytes(directory + "/delta-frame.raw", ReplayCodec::encodeFrame(duel.frames[middle + 1], &duel.frames[middle]));
    return 0;
}
