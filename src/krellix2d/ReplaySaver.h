#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <thread>

namespace krellix2d {

// Saves a replay on a thread of its own by copying the complete part of a
// recording (it is a replay file already) to a file beside the target,
// which is renamed over the target at the end: a failed save leaves any
// earlier file whole. The recording may go on growing, or be discarded,
// meanwhile: the copy reads through its own handle, up to the length it
// was given.
class ReplaySaver : public QObject {
    Q_OBJECT

public:
    // Opens the source at once.
    ReplaySaver(const QString& source, std::uint64_t bytes, const QString& target);
    // Stops copying (leaving no file behind) and waits for the thread.
    ~ReplaySaver() override;
    ReplaySaver(const ReplaySaver&) = delete;
    ReplaySaver& operator=(const ReplaySaver&) = delete;

    void start();
    const QString& getTarget() const { return target; }
    // From 0 to 1.
    double getProgress() const;
    bool isDone() const { return done.load(); }

signals:
    // Emitted on the saving thread; an empty message means the replay was saved.
    void finished(const QString& error);

private:
    void run();

    QString target;
    std::uint64_t bytes;
    std::ifstream source;
    std::atomic<std::uint64_t> copied{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> done{false};
    std::thread thread;
};

} // namespace krellix2d
