/*
 * Draws a 30-column bar of finished games, overwriting the same terminal line with a carriage
 * return, and remembers how long the line was so clear can blank it.
 */
#include "ProgressBar.h"

#include <string>

namespace runner {

namespace {
constexpr int BAR_WIDTH = 30;
} // namespace

void ProgressBar::show(int done, int total)
{
    if (total <= 0)
        return;
    // Uses 64 bits so done * 30 cannot overflow. Example: 7 of 20 done gives 210 / 20 = 10 filled
    // columns.
    const int filled = static_cast<int>(static_cast<long long>(done) * BAR_WIDTH / total);
    const std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                             std::string(static_cast<std::size_t>(BAR_WIDTH - filled), '.') + "] " +
                             std::to_string(done) + "/" + std::to_string(total) + " games";
    std::fprintf(out, "\r%s", line.c_str());
    std::fflush(out);
    shownLength = static_cast<int>(line.size());
}

void ProgressBar::clear()
{
    if (shownLength == 0)
        return;
    // Overwrites the last line with as many spaces as it had, then returns to its start.
    std::fprintf(out, "\r%*s\r", shownLength, "");
    std::fflush(out);
    shownLength = 0;
}

} // namespace runner
