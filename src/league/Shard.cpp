/*
 * Parses the "I/N" text of a shard. Each side must be plain decimal digits, so signs, spaces,
 * empty sides and values beyond 32 bits are rejected. It then checks that 0 <= I < N, with a
 * separate message for each failure.
 */
#include "league/Shard.h"

#include <limits>
#include <stdexcept>

namespace league {

namespace {

bool readNumber(const std::string& text, std::uint32_t& value)
{
    // Ten digits always fit in 64 bits without overflow, so the range check after the loop is
    // exact. Example: "4294967296" has ten digits and fails that check.
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (number > std::numeric_limits<std::uint32_t>::max())
        return false;
    value = static_cast<std::uint32_t>(number);
    return true;
}

} // namespace

Shard Shard::parse(const std::string& text)
{
    // Only the first slash splits the text. In "1/2/3" the right side "2/3" fails the digit check.
    const std::size_t slash = text.find('/');
    Shard shard;
    if (slash == std::string::npos || !readNumber(text.substr(0, slash), shard.index) ||
        !readNumber(text.substr(slash + 1), shard.count))
        throw std::invalid_argument("A shard is written I/N, such as 0/4 for the first of four, not '" + text + "'");
    if (shard.count == 0)
        throw std::invalid_argument("A league cannot be split into 0 shards");
    // Example: "4/4" throws, saying that shards count from 0 to 3.
    if (shard.index >= shard.count)
        throw std::invalid_argument("Shard " + text + " does not exist: shards count from 0 to " +
                                    std::to_string(shard.count - 1));
    return shard;
}

} // namespace league
