#pragma once

#include "krellix/FrameStore.h"
#include "krellix/GameListener.h"
#include "krellix/ReplayMetadata.h"
#include "krellix2d/SnapshotMetaTypes.h"
#include "krellix2d/TeamTally.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace krellix2d {

// One game recorded to disk as it is played: a session's worker thread, or
// a thread reading a replay, hands its snapshots over as a session's
// listener, and the GUI thread hears of them in batches: never one queued
// event per turn, never a copy of a frame, so a fast battle can neither
// flood the event queue nor fill the memory. Counts the robots and bases
// of every team in each frame for the strength plot as it goes.
class Recording : public QObject, public krellix::GameListener {
    Q_OBJECT

public:
    // The metadata describes the game to a replay saved from the recording.
    Recording(const QString& path, krellix::ReplayMetadata metadata);
    ~Recording() override;
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    const std::shared_ptr<krellix::FrameStore>& getFrames() const { return frames; }
    QString getPath() const;
    // What gameStarted records the game as; set it before the producer starts.
    void setMetadata(const krellix::ReplayMetadata& value) { metadata = value; }

    // The producer's side, on one thread at a time. A frame that cannot be
    // written throws, which ends a session's run with that error.
    void begin(const krellix::ReplayMetadata& metadata, const krellix::GameInitState& init);
    void gameStarted(const krellix::GameInitState& state) override;
    void gameUpdated(const krellix::GameState& state) override;
    void gameFinished() override;

    // The GUI's side: what has been delivered so far.
    bool hasStarted() const { return startDelivered; }
    bool isFinished() const { return finishDelivered; }
    int getFrameCount() const { return framesDelivered; }
    const krellix::ReplayMetadata& getMetadata() const { return shownMetadata; }
    // The team ids the counts are kept for, ascending.
    const std::vector<std::int32_t>& getTeamIds() const { return shownTeamIds; }

signals:
    void started(const krellix::GameInitState& init);
    // Per new frame, the robot counts of the teams of getTeamIds, then their base counts.
    void framesAdded(int frameCount, const std::vector<std::int32_t>& counts);
    void finished();

private:
    void scheduleDelivery();
    void deliver();

    std::shared_ptr<krellix::FrameStore> frames;
    krellix::ReplayMetadata metadata;
    std::optional<TeamTally> tally;

    // Handed from the producer to the GUI thread.
    std::mutex mutex;
    std::optional<krellix::GameInitState> pendingInit;
    krellix::ReplayMetadata pendingMetadata;
    std::vector<std::int32_t> pendingTeamIds;
    std::vector<std::int32_t> pendingCounts;
    int framesRecorded = 0;
    bool ended = false;
    std::atomic<bool> deliveryScheduled{false};

    bool startDelivered = false;
    bool finishDelivered = false;
    int framesDelivered = 0;
    krellix::ReplayMetadata shownMetadata;
    std::vector<std::int32_t> shownTeamIds;
};

} // namespace krellix2d
