/*
 * Keeps one ScriptGameLog per thread and starts a new one whenever the thread's run serial
 * changes. It caps script print output and folds repeated failure reports together. print counts
 * lines and bytes against per-call limits, which beginCall resets, and per-game limits, which only
 * a new record resets. reportFailure keys failures by team, program and text, prints the first in
 * full and later prints summaries at milestones; the destructor summarises counts still
 * unreported.
 */
#include "krellix/ScriptGameLog.h"

#include "krellix/ProgramCall.h"
#include "krellix/RunControl.h"
#include "krellix/ScriptMemory.h"
#include "krellix/Team.h"

#include <iostream>
#include <memory>

namespace krellix {

struct ThreadGameLog {
    std::unique_ptr<ScriptGameLog> log;
};

namespace {

// One record per worker thread, destroyed with the thread, which prints any pending summaries.
thread_local ThreadGameLog threadLog;

// 10, 100, 1000, ...
bool isMilestone(long long value)
{
    if (value < 10)
        return false;
    // Trailing zeros are stripped: 1000 becomes 1 and is a milestone, while 1200 becomes 12 and is
    // not; values under 10 never are.
    while (value % 10 == 0)
        value /= 10;
    return value == 1;
}

std::string teamPart(const ProgramCall& call, const std::string& program)
{
    if (!call.team)
        return "Script " + program;
    return "Team " + call.team->getName() + " (" + program + ")";
}

} // namespace

ScriptGameLog& ScriptGameLog::current()
{
    const unsigned long long serial = getThreadRunSerial();
    std::unique_ptr<ScriptGameLog>& log = threadLog.log;
    if (!log || log->serial != serial) {
        // The old record's summaries and the new allocation both happen under the pause.
        const ScriptMemoryPause uncounted;
        // The old record is reset first, so its summaries print before the new record exists.
        log.reset();
        log = std::make_unique<ScriptGameLog>();
        log->serial = serial;
    }
    return *log;
}

ScriptGameLog::~ScriptGameLog()
{
    // Only failures that occurred again after their last printed report get a closing summary.
    for (const auto& failure : failures)
        if (failure.second.count > failure.second.reported)
            summarize(failure.second, std::get<2>(failure.first));
}

void ScriptGameLog::beginCall()
{
    callLines = 0;
    callBytes = 0;
    callCut = false;
}

std::string ScriptGameLog::describeCall(const ProgramCall& call, const std::string& program)
{
    if (!call.team)
        return teamPart(call, program);
    return teamPart(call, program) + " robot " + std::to_string(call.robotId) + ", turn " + std::to_string(call.turn) +
           ", seed " + std::to_string(call.seed);
}

void ScriptGameLog::print(const std::string& text)
{
    if (gameCut || callCut)
        return;
    // The +1 counts the newline that std::endl adds: "hi" costs 3 bytes.
    const long long bytes = static_cast<long long>(text.size()) + 1;
    const bool overCall = callLines + 1 > MAX_PRINT_LINES_PER_CALL || callBytes + bytes > MAX_PRINT_BYTES_PER_CALL;
    const bool overGame = gameLines + 1 > MAX_PRINT_LINES_PER_GAME || gameBytes + bytes > MAX_PRINT_BYTES_PER_GAME;
    if (overCall || overGame) {
        // A cut call prints nothing more until beginCall. A game cut lasts for the rest of the
        // record.
        callCut = true;
        gameCut = overGame;
        const ProgramCall& call = currentProgramCall();
        const std::string culprit = describeCall(call, call.team ? call.team->getProgramName() : "");
        if (overGame)
            std::cout << culprit << ": print output cut: more than " << MAX_PRINT_LINES_PER_GAME << " lines or "
                      << MAX_PRINT_BYTES_PER_GAME << " bytes in this game; scripts print nothing more in it"
                      << std::endl;
        else
            std::cout << culprit << ": print output cut: more than " << MAX_PRINT_LINES_PER_CALL << " lines or "
                      << MAX_PRINT_BYTES_PER_CALL << " bytes in one call" << std::endl;
        return;
    }
    ++callLines;
    ++gameLines;
    callBytes += bytes;
    gameBytes += bytes;
    std::cout << text << std::endl;
}

void ScriptGameLog::reportFailure(const std::string& program, const std::string& failure)
{
    const ProgramCall& call = currentProgramCall();
    Repeats& repeats = failures[std::make_tuple(call.team, program, failure)];
    repeats.culprit = teamPart(call, program);
    repeats.last = call.team ? "robot " + std::to_string(call.robotId) + ", turn " + std::to_string(call.turn) : "";
    // On the first occurrence the failure is printed in full and marked reported.
    if (repeats.count++ == 0) {
        repeats.reported = 1;
        std::cerr << describeCall(call, program) << ": " << failure << std::endl;
        return;
    }
    // count - 1 is the number of repeats after the first, so summaries come on the 11th, 101st,
    // ... occurrence. Setting reported to count keeps the destructor from repeating a summary with
    // no new occurrences.
    if (isMilestone(repeats.count - 1)) {
        summarize(repeats, failure);
        repeats.reported = repeats.count;
    }
}

void ScriptGameLog::summarize(const Repeats& repeats, const std::string& failure) const
{
    std::cerr << repeats.culprit << ": the same failure repeated " << (repeats.count - 1) << " more times"
              << (repeats.last.empty() ? "" : " (last: " + repeats.last + ")") << ": " << failure << std::endl;
}

} // namespace krellix
