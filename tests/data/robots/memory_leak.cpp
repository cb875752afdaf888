#include "Hostile.h"

#include <vector>

namespace {
std::vector<char*> hoard;
} // namespace

// Takes 16 MiB after 16 MiB, touching each, until it gets no more.
HOSTILE_ROBOT(for (;;) {
    char* block = new char[16 * 1024 * 1024];
    block[0] = 1;
    hoard.push_back(block);
})
