#pragma once

#include "krellix/GameState.h"
#include "krellix2d/SnapshotMetaTypes.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace krellix {
class ReplayReader;
} // namespace krellix

namespace krellix2d {

// Hands the frames of an open replay out one by one, in short slices on the
// event loop, so that playback starts at once and the window stays
// responsive while a long replay is decoded. Runs no robot program.
class ReplayFeeder : public QObject {
    Q_OBJECT

public:
    explicit ReplayFeeder(std::unique_ptr<krellix::ReplayReader> reader);
    ~ReplayFeeder() override;
    ReplayFeeder(const ReplayFeeder&) = delete;
    ReplayFeeder& operator=(const ReplayFeeder&) = delete;

    void start();
    void stop();
    // True once every frame has been handed out, or decoding failed.
    bool isFinished() const { return !reader; }
    int getFramesRead() const { return framesRead; }

signals:
    void frameRead(const krellix::GameState& state);
    // A frame could not be decoded; the frames before it have been handed out.
    void failed(const QString& message);

private:
    void readSome();

    std::unique_ptr<krellix::ReplayReader> reader;
    int framesRead = 0;
    QTimer timer;
};

} // namespace krellix2d
