// What a forked child sends back through a pipe: the whole-race tests run
// the game in a child of their own (a fatal error ends that process) and
// read its figures as one record.
#pragma once
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Reads one `T` from `fd`, the pipe's read end, closes it, waits for `pid`
// and leaves the child's status in `status`. A value-initialised `T` when
// the child ended before it had written the whole record.
template <class T> T result_from_child(int fd, pid_t pid, int& status)
{
    T r{};
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof r))
    {
        const ssize_t n = read(fd, reinterpret_cast<char*>(&r) + got, sizeof r - got);
        if (n <= 0) break;
        got += n;
    }
    close(fd);
    waitpid(pid, &status, 0);
    if (got != static_cast<ssize_t>(sizeof r)) return T{};
    return r;
}
