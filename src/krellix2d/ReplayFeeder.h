#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <string>
#include <thread>

namespace krellix2d {

class Recording;

// Reads a replay file on a thread of its own and hands its metadata, first
// snapshot and frames to a recording, as a session would hand over a game it
// plays: playback starts at once and the window stays responsive however
// long the replay. Runs no robot program.
class ReplayFeeder : public QObject {
    Q_OBJECT

public:
    ReplayFeeder(std::string path, Recording* recording);
    // Stops reading and waits for the thread.
    ~ReplayFeeder() override;
    ReplayFeeder(const ReplayFeeder&) = delete;
    ReplayFeeder& operator=(const ReplayFeeder&) = delete;

    void start();
    // True once the thread is done: every frame handed over, or the file refused or damaged.
    bool isFinished() const { return done.load(); }
    int getFramesRead() const { return framesRead.load(); }

signals:
    // The file cannot be opened, or a frame cannot be decoded; the frames before it have been handed over.
    void failed(const QString& message);
    // Every frame has been handed over, and the file is a recording that was
    // cut short: lastTurn is the turn of its last complete frame.
    void interrupted(int lastTurn);

private:
    void run();

    std::string path;
    Recording* recording;
    std::atomic<bool> stopping{false};
    std::atomic<bool> done{false};
    std::atomic<int> framesRead{0};
    std::thread thread;
};

} // namespace krellix2d
