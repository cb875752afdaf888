#pragma once

#include <map>
#include <string>
#include <tuple>

namespace krellix {

struct ProgramCall;
class Team;

// What the script host keeps per game on the thread that plays it: the
// output scripts printed, the failures already reported and the memory each
// team's calls left behind. A new run on the thread starts a new record;
// repeated failures are summed up when the record ends.
class ScriptGameLog {
public:
    static constexpr long long MAX_PRINT_LINES_PER_CALL = 50;
    static constexpr long long MAX_PRINT_BYTES_PER_CALL = 4096;
    static constexpr long long MAX_PRINT_LINES_PER_GAME = 10000;
    static constexpr long long MAX_PRINT_BYTES_PER_GAME = 1024 * 1024;

    // The record of the game the calling thread plays.
    static ScriptGameLog& current();

    ScriptGameLog() = default;
    ~ScriptGameLog();
    ScriptGameLog(const ScriptGameLog&) = delete;
    ScriptGameLog& operator=(const ScriptGameLog&) = delete;

    void beginCall();
    // Writes the line to standard output within the caps; the first line
    // over a cap says that output was cut.
    void print(const std::string& text);
    // A call's failure on standard error, naming its culprit; the same
    // failure of the same team is said once, then counted, and the count is
    // given after 10, 100, 1000... repeats and when the game ends.
    void reportFailure(const std::string& program, const std::string& failure);
    // Bytes the team's calls left allocated (garbage not collected yet).
    long long& heldByTeam(const Team* team) { return teamBytes[team]; }

    // "Team NAME (PROGRAM) robot R, turn T, seed S", or "Script PROGRAM" outside a game.
    static std::string describeCall(const ProgramCall& call, const std::string& program);

private:
    struct Repeats {
        long long count = 0;
        long long reported = 0;
        std::string culprit;
        std::string last;
    };
    void summarize(const Repeats& repeats, const std::string& failure) const;

    unsigned long long serial = 0;
    long long callLines = 0;
    long long callBytes = 0;
    bool callCut = false;
    long long gameLines = 0;
    long long gameBytes = 0;
    bool gameCut = false;
    std::map<std::tuple<const Team*, std::string, std::string>, Repeats> failures;
    std::map<const Team*, long long> teamBytes;

    friend struct ThreadGameLog;
};

} // namespace krellix
