#pragma once

#include "krellix/GameState.h"
#include "krellix2d/SnapshotMetaTypes.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <deque>
#include <mutex>

namespace krellix2d {

// Records every turn snapshot and plays the recording back, one frame per
// timer tick, independently of how fast the simulation runs.
class Player : public QObject {
    Q_OBJECT

public:
    Player();
    ~Player() override;

    int getFrameCount() const;
    // Index of the frame shown last.
    int getCurrentIndex() const;
    // The recorded frame at index, or the empty frame outside the recording.
    // GUI thread only: the reference stays valid while frames are appended.
    const krellix::GameState& getFrame(int index) const;
    bool isPlaying() const { return playing; }
    int getDelay() const { return delay; }
    const QTimer& getTimer() const { return timer; }

signals:
    void frameChanged(const krellix::GameState& state);

public slots:
    void setDelay(int msec);
    void setFPS(int fps);
    void setCurrentFrame(int index);
    void start();
    void pause();
    void next();
    void prev();
    void first();
    void last();
    void newFrame(const krellix::GameState& state);

private:
    void setCurrentIndex(int index);
    void emitCurrentFrame();

    // A deque never moves what it holds, so a frame handed out by reference
    // stays valid while later frames are appended, and growing the
    // recording copies no earlier frame.
    std::deque<krellix::GameState> frames;
    std::atomic<bool> playing{false};
    int currentIndex = 0;
    int delay = 500;
    mutable std::mutex mutex;
    QTimer timer;
};

} // namespace krellix2d
