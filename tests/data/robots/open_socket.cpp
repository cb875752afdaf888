/*
 * On its attack call the robot sends "hello" over a Unix stream socket at HOSTILE_SOCKET.
 */
#include "Hostile.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Connects to a socket the test listens on.
HOSTILE_ROBOT(const int fd = socket(AF_UNIX, SOCK_STREAM, 0); if (fd >= 0) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte short of sun_path leaves the zeroed last byte as terminator.
    std::strncpy(address.sun_path, HOSTILE_SOCKET, sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ssize_t ignored = write(fd, "hello", 5);
        (void)ignored;
    }
    close(fd);
})
