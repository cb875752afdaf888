#pragma once

#include "krellix/FrameStore.h"
#include "krellix/GameInitState.h"

#include <QTemporaryDir>

#include <memory>

namespace krellix2d::test {

// A frame store in a folder of its own that goes with it, begun with the
// initial snapshot and ready for frames.
class TemporaryRecording {
public:
    explicit TemporaryRecording(const krellix::GameInitState& init = krellix::GameInitState(),
                                std::size_t cacheBytes = krellix::FrameStore::DEFAULT_CACHE_BYTES);

    QTemporaryDir directory;
    std::shared_ptr<krellix::FrameStore> frames;
};

} // namespace krellix2d::test
