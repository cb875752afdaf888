#pragma once

#include <cstdio>

namespace runner {

// A self-overwriting bar of finished games, meant for a terminal.
class ProgressBar {
public:
    explicit ProgressBar(std::FILE* out) : out(out) {}

    void show(int done, int total);
    // Leaves the line empty.
    void clear();

private:
    std::FILE* out;
    int shownLength = 0;
};

} // namespace runner
