/*
 * Counts and limits what a robot program call allocates on its thread. The engine's allocator hook
 * and every replaced global operator new and delete go through allocate and release, which consult
 * the account armed on the calling thread. admit decides on the requested size, while count and
 * release adjust the used total by the block's usable size. A refusal marks the account and may
 * raise the cut flag. The throwing forms report a quota refusal apart from a plain out-of-memory.
 */
#include "krellix/ScriptMemory.h"

#include <angelscript.h>

#include <cstdlib>
#include <malloc.h>
#include <new>

namespace krellix {

namespace {

// Thrown out of operator new over the quota; the engine turns it into a
// script exception with this text.
class ScriptMemoryRefused : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "script memory quota exceeded"; }
};

// True when the block may be had; counts it.
bool admit(ScriptMemoryAccount& account, std::size_t size, long long largestBlock)
{
    // The block is refused when it alone is larger than the cap for its kind, or when adding it
    // would pass the limit. For example, with limit 1000 and used 990, a 16-byte request is
    // refused and an 8-byte one admitted.
    const long long bytes = static_cast<long long>(size);
    if (bytes > largestBlock || account.used + bytes > account.limit) {
        account.exceeded = true;
        account.blockTooLarge = bytes > largestBlock;
        account.refusedBytes = bytes;
        if (account.cutFlag) {
            int none = 0;
            // Only a flag still at zero is set, so the first reason recorded stands and later
            // refusals do not overwrite it.
            account.cutFlag->compare_exchange_strong(none, account.cutReason);
        }
        return false;
    }
    return true;
}

void count(ScriptMemoryAccount& account, void* block)
{
    // Counts the usable size rather than the requested one, so that release can subtract the same
    // amount knowing only the pointer. The usable size can be larger than the request, so used may
    // end a little above the limit.
    account.used += static_cast<long long>(malloc_usable_size(block));
    if (account.used > account.peak)
        account.peak = account.used;
}

void* allocate(std::size_t size, std::size_t alignment, bool byEngine = false)
{
    ScriptMemoryAccount* account = armedScriptMemory;
    // With no account armed, everything is admitted and nothing is counted. Engine blocks are
    // capped by largestEngineBlock, all others by largestBlock.
    if (account && !admit(*account, size, byEngine ? account->largestEngineBlock : account->largestBlock))
        return nullptr;
    void* block = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        // malloc(0) may return null, which would read as a failure; asking for one byte keeps
        // zero-size requests succeeding.
        block = std::malloc(size == 0 ? 1 : size);
    } else {
        // aligned_alloc needs a size that is a multiple of the alignment: 100 bytes at alignment
        // 64 become 128, and 0 becomes 64.
        const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
        block = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
    }
    if (block && account)
        count(*account, block);
    return block;
}

void release(void* block)
{
    if (!block)
        return;
    // Subtracts only while an account is armed on this thread; under a pause or outside a call,
    // the block is freed uncounted.
    if (ScriptMemoryAccount* account = armedScriptMemory)
        account->used -= static_cast<long long>(malloc_usable_size(block));
    // Blocks from both malloc and aligned_alloc are returned with free, so every delete form can
    // share this path.
    std::free(block);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment)
{
    void* block = allocate(size, alignment);
    if (!block) {
        // A quota refusal throws the type whose text the engine shows; a null for any other reason
        // throws plain bad_alloc.
        if (armedScriptMemory && armedScriptMemory->exceeded)
            throw ScriptMemoryRefused();
        throw std::bad_alloc();
    }
    return block;
}

void* engineAllocate(std::size_t size)
{
    // Engine blocks get the default alignment and the engine's own block cap.
    return allocate(size, alignof(std::max_align_t), true);
}

} // namespace

void installScriptMemoryFunctions()
{
    ::AngelScript::asSetGlobalMemoryFunctions(engineAllocate, release);
}

} // namespace krellix

// The string type allocates through operator new: replacing it is the only
// way to see what a script's strings take. Outside a script call it costs one
// thread-local read.
void* operator new(std::size_t size)
{
    return krellix::allocateOrThrow(size, alignof(std::max_align_t));
}

void* operator new[](std::size_t size)
{
    return krellix::allocateOrThrow(size, alignof(std::max_align_t));
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return krellix::allocateOrThrow(size, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return krellix::allocateOrThrow(size, static_cast<std::size_t>(alignment));
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms return null on a refusal instead of throwing, and the account is still
    // marked.
    return krellix::allocate(size, alignof(std::max_align_t));
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return krellix::allocate(size, alignof(std::max_align_t));
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return krellix::allocate(size, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return krellix::allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept
{
    // Every delete form ignores the size and alignment hints, because release reads the size from
    // the block itself.
    krellix::release(block);
}

void operator delete[](void* block) noexcept
{
    krellix::release(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    krellix::release(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    krellix::release(block);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    krellix::release(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
    krellix::release(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    krellix::release(block);
}

void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    krellix::release(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    krellix::release(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    krellix::release(block);
}
