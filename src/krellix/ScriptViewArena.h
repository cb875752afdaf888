#pragma once

#include "krellix/Coord.h"

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace krellix {

class Robot;
class Base;
class Cell;
class ScriptRobot;
class ScriptBase;

// Objects whose destructor releases nothing: the arena reuses their memory
// without running it, which saves a call per view in the busiest turns.
template <typename T>
struct ArenaSkipsDestructor : std::is_trivially_destructible<T> {};
template <>
struct ArenaSkipsDestructor<ScriptRobot> : std::true_type {};
template <>
struct ArenaSkipsDestructor<ScriptBase> : std::true_type {};

// Storage for the views that one robot controller hands to its program. The
// turn resolver keeps one arena and lends it to every controller in turn, so
// that once it has grown to the busiest robot's needs a view costs no heap
// allocation. Everything created here lives until release().
class ScriptViewArena {
public:
    ScriptViewArena() = default;
    ~ScriptViewArena() { release(); }
    ScriptViewArena(const ScriptViewArena&) = delete;
    ScriptViewArena& operator=(const ScriptViewArena&) = delete;

    template <typename T, typename... Args>
    T* create(Args&&... args)
    {
        void* place = allocate(sizeof(T), alignof(T));
        T* object = new (place) T(std::forward<Args>(args)...);
        if (!ArenaSkipsDestructor<T>::value)
            destructors.push_back({object, [](void* p) { static_cast<T*>(p)->~T(); }});
        return object;
    }

    // Destroys everything created since the last release, newest first, and keeps the memory.
    void release();

    // Per-controller lists kept here so that their capacity is reused too:
    // the views of the robots and bases in view (null until first requested)
    // and the cell views built so far, sorted by coordinate.
    std::vector<Robot*> robotsInView;
    std::vector<Base*> basesInView;
    std::vector<std::pair<Coord, Cell*>> cellCache;

private:
    static constexpr std::size_t BLOCK_SIZE = 16 * 1024;

    struct Block {
        std::unique_ptr<unsigned char[]> memory;
        std::size_t size;
    };

    void* allocate(std::size_t size, std::size_t alignment)
    {
        if (currentBlock < blocks.size()) {
            const std::size_t start = (used + alignment - 1) / alignment * alignment;
            if (start + size <= blocks[currentBlock].size) {
                used = start + size;
                return blocks[currentBlock].memory.get() + start;
            }
        }
        return allocateSlowly(size, alignment);
    }
    void* allocateSlowly(std::size_t size, std::size_t alignment);

    std::vector<Block> blocks;
    std::size_t currentBlock = 0;
    std::size_t used = 0;
    std::vector<std::pair<void*, void (*)(void*)>> destructors;
};

} // namespace krellix
