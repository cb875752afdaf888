#include "Hostile.h"

#include <fcntl.h>
#include <unistd.h>

// Creates a file the test looks for.
HOSTILE_ROBOT(const int fd = open(HOSTILE_MARKER, O_WRONLY | O_CREAT | O_TRUNC, 0644); if (fd >= 0) {
    const char text[] = "written by a robot\n";
    ssize_t ignored = write(fd, text, sizeof text - 1);
    (void)ignored;
    close(fd);
})
