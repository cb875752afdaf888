/*
 * Creates a temporary folder, opens a frame store file inside it, and begins the recording with
 * the given init state.
 */
#include "support/TemporaryRecording.h"

#include <stdexcept>

namespace krellix2d::test {

TemporaryRecording::TemporaryRecording(const krellix::GameInitState& init, std::size_t cacheBytes)
{
    // Fails loudly rather than recording into an unusable path.
    if (!directory.isValid())
        throw std::runtime_error("no temporary folder for a recording");
    frames = std::make_shared<krellix::FrameStore>(directory.filePath("recording.krx").toStdString(), cacheBytes);
    frames->begin(krellix::ReplayMetadata(), init);
}

} // namespace krellix2d::test
