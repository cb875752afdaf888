#include "krellix/ConfigFileReader.h"

#include <fstream>
#include <limits>
#include <stdexcept>

namespace krellix {

void readConfigFile(const std::string& path, const std::function<void(const std::string&, std::int32_t)>& assign)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("Failed to open file " + path);

    std::string key;
    while (in >> key) {
        long long value = 0;
        if (!(in >> value)) {
            if (in.eof())
                throw std::runtime_error("Missing value for key " + key + " in configuration file " + path);
            throw std::runtime_error("Invalid value for key " + key + " in configuration file " + path);
        }
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            throw std::runtime_error("Invalid value for key " + key + " in configuration file " + path);
        assign(key, static_cast<std::int32_t>(value));
    }
    // Opening a directory succeeds; reading it does not.
    if (in.bad())
        throw std::runtime_error("Failed to open file " + path);
}

} // namespace krellix
