/*
 * Parses a configuration file word by word through WordReader. Each key is checked against one
 * table of known names with allowed ranges, and each value must be a plain decimal integer. The
 * pair then goes to the caller's callback. Comment words skip the rest of their line. The first
 * error throws, but pairs already passed stay with the caller, which is why BaseConfig::load
 * collects into a copy.
 */
#include "krellix/ConfigFileReader.h"

#include "krellix/RobotConfig.h"
#include "krellix/WordReader.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace krellix {

namespace {

struct ConfigKey {
    const char* name;
    std::int32_t minimum;
    std::int32_t maximum;
};

// ANY marks keys with no upper bound; it is also the largest value the final int32 cast can hold.
constexpr std::int32_t ANY = std::numeric_limits<std::int32_t>::max();

// Every key of both records, with the values that make a playable game.
const ConfigKey KEYS[] = {
    {"robot_view_distance", 0, ANY},
    {"robot_shoot_distance", 0, ANY},
    {"robot_transmit_distance", 0, ANY},
    {"robot_weapon_cooldown", 0, ANY},
    {"robot_hitpoints", 1, ANY},
    {"robot_memory_size", 0, RobotConfig::MAX_BUFFER_SIZE},
    {"robot_message_size", 0, RobotConfig::MAX_BUFFER_SIZE},
    {"base_construction_cooldown", 0, ANY},
    {"base_hitpoints", 1, ANY},
};

const ConfigKey* findKey(const std::string& name)
{
    for (const ConfigKey& key : KEYS)
        if (name == key.name)
            return &key;
    return nullptr;
}

// A plain decimal number with an optional sign, as a whole word.
bool parseNumber(const std::string& word, long long& value)
{
    // A lone sign is rejected: for "-", at becomes 1, which equals the size.
    std::size_t at = word[0] == '+' || word[0] == '-' ? 1 : 0;
    if (at == word.size())
        return false;
    long long magnitude = 0;
    for (; at < word.size(); ++at) {
        if (word[at] < '0' || word[at] > '9')
            return false;
        magnitude = magnitude * 10 + (word[at] - '0');
        // The scan stops as soon as the magnitude passes 2^32, so a long digit string such as
        // "99999999999" cannot overflow long long. Whatever gets through is still checked against
        // the key's range below.
        if (magnitude > (1LL << 32))
            return false;
    }
    value = word[0] == '-' ? -magnitude : magnitude;
    return true;
}

} // namespace

void readConfigFile(const std::string& path, const std::function<void(const std::string&, std::int32_t)>& assign)
{
    // Directories, devices and pipes would read as empty or without end.
    std::error_code error;
    std::ifstream in;
    // The error code keeps a filesystem failure from throwing here; such a path falls through to
    // the same "Failed to open file" error.
    if (std::filesystem::is_regular_file(path, error))
        in.open(path, std::ios::binary);
    if (!in.is_open())
        throw std::runtime_error("Failed to open file " + path);

    WordReader words(in, "configuration file " + path);
    std::string key;
    std::string word;
    while (words.next(key)) {
        // Comment markers are recognised only where a key is expected; a '#' in the value position
        // fails parseNumber instead.
        if (key[0] == '#' || key[0] == '%') {
            words.skipRestOfLine();
            continue;
        }
        const ConfigKey* known = findKey(key);
        if (!known)
            throw std::runtime_error("Unknown key " + key + words.where());
        if (!words.next(word))
            throw std::runtime_error("Missing value for key " + key + words.where());
        long long value = 0;
        if (!parseNumber(word, value))
            throw std::runtime_error("Invalid value " + word + " for key " + key + words.where());
        // For example, robot_hitpoints 0 fails against minimum 1. Because the full long long value
        // is compared, the cast below never truncates.
        if (value < known->minimum || value > known->maximum)
            throw std::runtime_error("Value " + word + " for key " + key + words.where() + " is out of range (" +
                                     std::to_string(known->minimum) + " to " + std::to_string(known->maximum) + ")");
        assign(key, static_cast<std::int32_t>(value));
    }
}

} // namespace krellix
