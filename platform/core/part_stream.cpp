/*
 * Presents a byte range of an open file as a FILE*, by handing stdio its own read, seek and close
 * callbacks through fopencookie. Each stream's cookie holds its range, its position and a
 * reference to the shared file, which keeps the descriptor open. A list of the live cookies lets
 * part_stream_range() find the range behind a stream; opening adds to it and closing removes from
 * it.
 */
#include "platform/core/part_stream.h"
#include "platform/core/files.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat
{
namespace
{
struct Part
{
    std::shared_ptr<SharedFile> file;
    std::int64_t start;
    std::int64_t size;
    std::int64_t pos = 0;
    std::FILE* stream = nullptr;
};

// The open part streams, so that a stream can be recognised as one.
// Never destroyed: a stream may still be closed while the process ends.
std::vector<Part*>& open_parts()
{
    static auto* parts = new std::vector<Part*>;
    return *parts;
}

ssize_t part_read(void* cookie, char* buf, size_t n)
{
    Part* p = static_cast<Part*>(cookie);
    std::int64_t left = p->size - p->pos;
    if (left <= 0) return 0;
    // Cuts the request at the part's end: with start 100, size 50 and pos 40, a request for 4096
    // bytes reads 10 at file offset 140. pread leaves the descriptor's own offset alone, so
    // streams sharing it do not disturb each other.
    if (static_cast<std::int64_t>(n) > left) n = static_cast<size_t>(left);
    ssize_t got;
    do
        got = ::pread(p->file->descriptor(), buf, n, p->start + p->pos);
    while (got < 0 && errno == EINTR);
    if (got > 0) p->pos += got;
    return got;
}

int part_seek(void* cookie, off64_t* offset, int whence)
{
    Part* p = static_cast<Part*>(cookie);
    std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? p->pos : p->size;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    std::int64_t to = base + *offset;
    // Seeking exactly to the end is allowed, and the next read then returns 0.
    if (to < 0 || to > p->size)
    {
        errno = EINVAL;
        return -1;
    }
    p->pos = to;
    *offset = to;
    return 0;
}

int part_close(void* cookie)
{
    Part* p = static_cast<Part*>(cookie);
    // The entry must go before the cookie is freed; a stale one would be dereferenced by the next
    // part_stream_range(). Deleting the cookie also drops its hold on the shared file.
    std::erase(open_parts(), p);
    delete p;
    return 0;
}
} // namespace

SharedFile::~SharedFile()
{
    ::close(fd_);
}

std::shared_ptr<SharedFile> open_shared_file(std::string_view name)
{
    int fd = open_regular(resolve_path(name), O_RDONLY);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0)
    {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<SharedFile>(new SharedFile(fd, st.st_size));
}

std::FILE* open_part_stream(const std::shared_ptr<SharedFile>& file, std::int64_t start,
                            std::int64_t size)
{
    // Comparing size with the space left after start avoids the sum start + size, which could
    // overflow. An empty part at the very end passes.
    if (!file || start < 0 || size < 0 || start > file->size() || size > file->size() - start)
        return nullptr;
    Part* p = new Part{file, start, size};
    cookie_io_functions_t io{part_read, nullptr, part_seek, part_close};
    std::FILE* f = ::fopencookie(p, "rb", io);
    if (!f)
    {
        delete p;
        return nullptr;
    }
    p->stream = f;
    open_parts().push_back(p);
    return f;
}

bool part_stream_range(std::FILE* stream, std::int64_t& start, std::int64_t& size)
{
    for (const Part* p : open_parts())
        if (p->stream == stream)
        {
            start = p->start;
            size = p->size;
            return true;
        }
    return false;
}
} // namespace plat
