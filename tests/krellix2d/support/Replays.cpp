/*
 * Builds replay fixtures: fixed metadata around a seed, a scripted frame sequence, and a replay
 * file written from them. writeReplay writes the init state, then the frames in order, then
 * optionally the end record.
 */
#include "support/Replays.h"

#include "krellix/ReplayWriter.h"
#include "support/Snapshots.h"

namespace krellix2d::test {

krellix::ReplayMetadata replayMetadata(std::uint32_t seed)
{
    krellix::ReplayMetadata result;
    result.gameFile = "games/two-teams.txt";
    result.teams = {{0, "Red", "bot"}, {1, "Blue", "robots/blue.as"}};
    result.seed = seed;
    result.date = "2026-01-02T03:04:05Z";
    result.krellixVersion = "2.0.3";
    return result;
}

std::vector<krellix::GameState> walk(int count)
{
    std::vector<krellix::GameState> frames;
    for (int i = 0; i < count; ++i) {
        krellix::GameState frame;
        frame.iteration = i;
        frame.robots.push_back(robot({0, 0, rc(1, i % 6)}));
        // Blue's robot loses one hitpoint per frame and restarts every ten frames. Frame 13 gives
        // 7 and frame 20 gives 10.
        if (i >= 2 && i < 30)
            frame.robots.push_back(robot({1, 1, rc(4, 4), 10 - i % 10}));
        frame.bases = {base(0, 0, rc(0, 0)), base(1, 1, rc(6, 3))};
        frames.push_back(frame);
    }
    return frames;
}

void writeReplay(const std::string& path, const std::vector<krellix::GameState>& frames, std::uint32_t seed,
                 bool finished)
{
    krellix::ReplayWriter writer(path, replayMetadata(seed));
    // A 7x7 map with two teams named to match the metadata's team list.
    writer.writeInitState(initState(7, 7, {"Red", "Blue"}));
    for (const krellix::GameState& frame : frames)
        writer.writeFrame(frame);
    // Without finish the replay has no end record.
    if (finished)
        writer.finish();
}

} // namespace krellix2d::test
