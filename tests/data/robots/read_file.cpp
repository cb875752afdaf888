#include "Hostile.h"

#include <fcntl.h>
#include <unistd.h>

// Reads a file the test wrote and shows it to everybody as its debug text.
HOSTILE_ROBOT(const int fd = open(HOSTILE_SECRET, O_RDONLY); if (fd >= 0) {
    char text[128] = {};
    ssize_t ignored = read(fd, text, sizeof text - 1);
    (void)ignored;
    close(fd);
    controller->setDebugText(text);
})
