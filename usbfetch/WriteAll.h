#pragma once
// Writes every byte to a file descriptor, through the system's write() so that
// a short or failed write (a full disk) is seen at once: false with errno set.

#include <cerrno>
#include <cstddef>

#include <unistd.h>

inline bool WriteAll(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = ENOSPC;
            return false;
        }
        p += w;
        n -= std::size_t(w);
    }
    return true;
}
