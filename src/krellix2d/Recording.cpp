/*
 * Writes a game to a FrameStore on the producer's thread and passes news of it to this object's
 * own thread in batches. Producer calls write the frame, count it and add the results to pending
 * fields under the mutex. scheduleDelivery then queues at most one deliver, which takes everything
 * pending and emits started, framesAdded and finished in that order. Frames that arrive before
 * begin has built the tally are dropped.
 */
#include "krellix2d/Recording.h"

#include <QMetaObject>

#include <set>

namespace krellix2d {

Recording::Recording(const QString& path, krellix::ReplayMetadata metadata)
    : frames(std::make_shared<krellix::FrameStore>(path.toUtf8().toStdString())), metadata(std::move(metadata))
{
}

Recording::~Recording() = default;

QString Recording::getPath() const
{
    return QString::fromStdString(frames->getPath());
}

void Recording::begin(const krellix::ReplayMetadata& description, const krellix::GameInitState& init)
{
    frames->begin(description, init);
    // The set drops repeated team ids and sorts them, so teamIds is ascending and holds each id
    // once.
    const std::set<std::int32_t> ids = [&init] {
        std::set<std::int32_t> unique;
        for (const krellix::TeamInfo& team : init.teams)
            unique.insert(team.id);
        return unique;
    }();
    const std::vector<std::int32_t> teamIds(ids.begin(), ids.end());
    tally.emplace(teamIds);
    {
        std::lock_guard<std::mutex> lock(mutex);
        pendingInit = init;
        pendingMetadata = description;
        pendingTeamIds = teamIds;
    }
    scheduleDelivery();
}

void Recording::gameStarted(const krellix::GameInitState& state)
{
    // A session started again after a stop plays on in the same world: its
    // turns are not part of this recording's battle.
    if (!frames->hasBegun())
        begin(metadata, state);
}

void Recording::gameUpdated(const krellix::GameState& state)
{
    if (!tally || frames->isFinished())
        return;
    frames->append(state);
    std::vector<std::int32_t> row = tally->count(state);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Rows of successive frames are concatenated, so one delivery can carry the counts of many
        // frames, in order.
        pendingCounts.insert(pendingCounts.end(), row.begin(), row.end());
        ++framesRecorded;
    }
    scheduleDelivery();
}

void Recording::gameFinished()
{
    frames->finish();
    {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
    }
    scheduleDelivery();
}

void Recording::scheduleDelivery()
{
    // One delivery waits in the queue at a time; it takes whatever has come by then.
    if (!deliveryScheduled.exchange(true))
        QMetaObject::invokeMethod(this, &Recording::deliver, Qt::QueuedConnection);
}

void Recording::deliver()
{
    // The flag is cleared before the pending fields are read: anything the producer adds after
    // this is either taken below or schedules a new delivery, so nothing is left waiting.
    deliveryScheduled.store(false);
    std::optional<krellix::GameInitState> init;
    std::vector<std::int32_t> counts;
    int recorded = 0;
    bool hasEnded = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (pendingInit) {
            init = std::move(pendingInit);
            pendingInit.reset();
            shownMetadata = pendingMetadata;
            shownTeamIds = pendingTeamIds;
        }
        counts.swap(pendingCounts);
        recorded = framesRecorded;
        hasEnded = ended;
    }
    if (init) {
        startDelivered = true;
        emit started(*init);
    }
    // framesRecorded is only ever incremented, so a delivery that finds no new frames emits
    // nothing for them.
    if (recorded > framesDelivered) {
        framesDelivered = recorded;
        emit framesAdded(recorded, counts);
    }
    if (hasEnded && !finishDelivered) {
        finishDelivered = true;
        emit finished();
    }
}

} // namespace krellix2d
