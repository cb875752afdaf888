/*
 * Runs and rewinds the arena: release destroys what was built and starts over at the first block
 * while keeping every block, and allocateSlowly serves requests the header's fast path could not
 * fit, by moving to later blocks or adding one.
 */
#include "krellix/ScriptViewArena.h"

#include <algorithm>

namespace krellix {

void ScriptViewArena::release()
{
    // Destructors run in reverse order of creation.
    for (auto entry = destructors.rbegin(); entry != destructors.rend(); ++entry)
        entry->second(entry->first);
    destructors.clear();
    robotsInView.clear();
    basesInView.clear();
    cellCache.clear();
    currentBlock = 0;
    used = 0;
}

void* ScriptViewArena::allocateSlowly(std::size_t size, std::size_t alignment)
{
    while (currentBlock < blocks.size()) {
        Block& block = blocks[currentBlock];
        // Rounds up to the alignment: used 13 with alignment 8 starts at 16.
        const std::size_t start = (used + alignment - 1) / alignment * alignment;
        if (start + size <= block.size) {
            used = start + size;
            return block.memory.get() + start;
        }
        ++currentBlock;
        used = 0;
    }
    // new[] memory is aligned for any fundamental type, which covers every view.
    const std::size_t blockSize = std::max(BLOCK_SIZE, size);
    blocks.push_back(Block{std::make_unique<unsigned char[]>(blockSize), blockSize});
    currentBlock = blocks.size() - 1;
    used = size;
    return blocks.back().memory.get();
}

} // namespace krellix
