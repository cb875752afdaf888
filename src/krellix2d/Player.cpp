#include "krellix2d/Player.h"

namespace krellix2d {

namespace {

const krellix::GameState& emptyFrame()
{
    static const krellix::GameState empty;
    return empty;
}

} // namespace

Player::Player() : timer(this)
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

int Player::getFrameCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(frames.size());
}

void Player::setDelay(int msec)
{
    delay = msec;
    timer.setInterval(delay);
}

void Player::setFPS(int fps)
{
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
    std::lock_guard<std::mutex> lock(mutex);
    frames.push_back(state);
}

int Player::getCurrentIndex() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return currentIndex;
}

void Player::setCurrentIndex(int index)
{
    std::lock_guard<std::mutex> lock(mutex);
    const int last = static_cast<int>(frames.size()) - 1;
    if (index > last)
        index = last;
    if (index <= 0)
        index = 0;
    currentIndex = index;
}

const krellix::GameState& Player::getFrame(int index) const
{
    std::lock_guard<std::mutex> lock(mutex);
    if (index >= 0 && index < static_cast<int>(frames.size()))
        return frames[static_cast<std::size_t>(index)];
    return emptyFrame();
}

void Player::emitCurrentFrame()
{
    emit frameChanged(getFrame(getCurrentIndex()));
}

} // namespace krellix2d
