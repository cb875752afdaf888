#include "krellix2d/ReplayFeeder.h"

#include "krellix/ReplayReader.h"

#include <QElapsedTimer>

#include <exception>

namespace krellix2d {

namespace {

// Decoding time per slice: a 10 ms frame at 100 frames per second still
// leaves room for drawing.
constexpr qint64 SLICE_MS = 4;

} // namespace

ReplayFeeder::ReplayFeeder(std::unique_ptr<krellix::ReplayReader> reader) : reader(std::move(reader)), timer(this)
{
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, this, &ReplayFeeder::readSome);
}

ReplayFeeder::~ReplayFeeder() = default;

void ReplayFeeder::start()
{
    if (reader)
        timer.start();
}

void ReplayFeeder::stop()
{
    timer.stop();
}

void ReplayFeeder::readSome()
{
    QElapsedTimer clock;
    clock.start();
    try {
        while (reader && framesRead < reader->getFrameCount()) {
            const krellix::GameState frame = reader->readFrame(framesRead);
            ++framesRead;
            emit frameRead(frame);
            if (clock.elapsed() >= SLICE_MS)
                return;
        }
    } catch (const std::exception& error) {
        timer.stop();
        reader.reset();
        emit failed(QString::fromUtf8(error.what()));
        return;
    }
    // Every frame is out: the file is closed, so it may be overwritten now.
    timer.stop();
    reader.reset();
}

} // namespace krellix2d
