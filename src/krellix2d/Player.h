#pragma once

#include "krellix/FrameStore.h"
#include "krellix/GameState.h"
#include "krellix2d/SnapshotMetaTypes.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

namespace krellix2d {

// Plays a recorded battle back, one frame per timer tick, independently of
// how fast the simulation runs. The frames live on disk (a FrameStore),
// and are read back as they are shown.
class Player : public QObject {
    Q_OBJECT

public:
    explicit Player(std::shared_ptr<krellix::FrameStore> frames);
    ~Player() override;

    // The frames the player knows of: those appended through it, and those
    // announced by whoever records on another thread.
    int getFrameCount() const { return frameCount; }
    // Index of the frame shown last.
    int getCurrentIndex() const { return currentIndex; }
    // The recorded frame at index; the empty frame outside the recording or
    // when it cannot be read back.
    std::shared_ptr<const krellix::GameState> getFrame(int index) const;
    // The frame emitted last; the empty frame before the first.
    const std::shared_ptr<const krellix::GameState>& getShownFrame() const { return shown; }
    bool isPlaying() const { return playing; }
    // Playing, and showing the last frame recorded so far.
    bool isAtEnd() const { return currentIndex >= getFrameCount() - 1; }
    int getDelay() const { return delay; }
    const QTimer& getTimer() const { return timer; }
    const std::shared_ptr<krellix::FrameStore>& getFrames() const { return frames; }

signals:
    void frameChanged(const krellix::GameState& state);
    // A recorded frame could not be read back; playback has paused.
    void readFailed(const QString& message);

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
    // Appends a frame to the recording.
    void newFrame(const krellix::GameState& state);
    // Frames recorded on another thread that may now be played (at most those in the recording).
    void setFrameCount(int count);

private:
    void setCurrentIndex(int index);
    void emitCurrentFrame();

    std::shared_ptr<krellix::FrameStore> frames;
    std::atomic<bool> playing{false};
    int frameCount = 0;
    int currentIndex = 0;
    int delay = 500;
    QTimer timer;
    std::shared_ptr<const krellix::GameState> shown;
};

} // namespace krellix2d
