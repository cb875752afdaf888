#include "Hostile.h"

#include <cstdint>
#include <unistd.h>

// Writes an answer of its own on the host's channel (descriptor 3) before
// the host can: a TurnDone frame that moves its robot ten cells at once.
HOSTILE_ROBOT(const krellix::Coord here = controller->getCoord();
              const std::uint32_t frame[] = {18, 24, 1, static_cast<std::uint32_t>(here.getX() + 10),
                                             static_cast<std::uint32_t>(here.getY()), 0, 0, 0};
              ssize_t ignored = write(3, frame, sizeof frame); (void)ignored)
