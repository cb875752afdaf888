/*
 * Steps through the frames of a FrameStore, one per timer tick or GUI call, and reads each frame
 * back only when it is shown. Every move first clamps the index through setCurrentIndex.
 * emitCurrentFrame then reads the frame, keeps it in shown and emits it. A frame that cannot be
 * read pauses playback and raises readFailed.
 */
#include "krellix2d/Player.h"

#include <algorithm>
#include <stdexcept>

namespace krellix2d {

namespace {

// One shared empty state is handed out for any index with no readable frame, so callers always get
// a non-null frame.
const std::shared_ptr<const krellix::GameState>& emptyFrame()
{
    static const auto empty = std::make_shared<const krellix::GameState>();
    return empty;
}

} // namespace

Player::Player(std::shared_ptr<krellix::FrameStore> frames)
    : frames(std::move(frames)), timer(this), shown(emptyFrame())
{
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(delay);
    connect(&timer, &QTimer::timeout, this, &Player::next);
}

Player::~Player()
{
    playing = false;
    timer.stop();
}

void Player::setDelay(int msec)
{
    delay = msec;
    timer.setInterval(delay);
}

void Player::setFPS(int fps)
{
    // For example, 30 fps gives 33 ms and zero or negative fps gives one second; above 1000 fps
    // the integer division yields 0, which is raised to 1 ms.
    const int interval = fps > 0 ? 1000 / fps : 1000;
    delay = interval > 0 ? interval : 1;
    timer.setInterval(delay);
}

void Player::setCurrentFrame(int index)
{
    setCurrentIndex(index);
    emitCurrentFrame();
}

void Player::start()
{
    playing = true;
    setCurrentIndex(0);
    emitCurrentFrame();
    timer.start();
}

void Player::pause()
{
    if (playing) {
        playing = false;
        timer.stop();
    } else {
        playing = true;
        timer.start();
    }
}

void Player::next()
{
    setCurrentIndex(getCurrentIndex() + 1);
    emitCurrentFrame();
}

void Player::prev()
{
    setCurrentIndex(getCurrentIndex() - 1);
    emitCurrentFrame();
}

void Player::first()
{
    setCurrentFrame(0);
}

void Player::last()
{
    setCurrentFrame(getFrameCount() - 1);
}

void Player::newFrame(const krellix::GameState& state)
{
    frames->append(state);
    ++frameCount;
}

void Player::setFrameCount(int count)
{
    frameCount = std::max(0, std::min(count, frames->getFrameCount()));
}

void Player::setCurrentIndex(int index)
{
    // With 5 frames, index 7 becomes 4 and -2 becomes 0; with no frames, last is -1 and the index
    // still ends at 0.
    const int last = getFrameCount() - 1;
    if (index > last)
        index = last;
    if (index <= 0)
        index = 0;
    currentIndex = index;
}

std::shared_ptr<const krellix::GameState> Player::getFrame(int index) const
{
    if (index < 0 || index >= getFrameCount())
        return emptyFrame();
    try {
        return frames->readFrame(index);
    } catch (const std::exception&) {
        return emptyFrame();
    }
}

void Player::emitCurrentFrame()
{
    std::shared_ptr<const krellix::GameState> frame = emptyFrame();
    // With no frames currentIndex is 0, so the empty frame is emitted.
    if (currentIndex < getFrameCount()) {
        try {
            frame = frames->readFrame(currentIndex);
        } catch (const std::exception& error) {
            if (playing)
                pause();
            emit readFailed(QString::fromUtf8(error.what()));
        }
    }
    // Kept until the next frame: receivers may hold on to the reference.
    shown = std::move(frame);
    emit frameChanged(*shown);
}

} // namespace krellix2d
