#include "Hostile.h"

#include <cstdint>
#include <unistd.h>

// Announces on the host's channel an answer far longer than any answer can be.
HOSTILE_ROBOT(const std::uint32_t header[] = {18, 0x7fffffff}; ssize_t ignored = write(3, header, sizeof header);
              (void)ignored)
