// Read-only streams on parts of one shared file: the members of an archive
// read like whole files of their own (reads stop at the part's end, seeks
// and positions count from the part's start) while all of them share one
// open file. Each stream keeps its own position, and the shared file stays
// open until the last stream on it and the owner's handle are gone.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace plat
{
class SharedFile
{
  public:
    ~SharedFile();
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;
    int descriptor() const { return fd_; }
    std::int64_t size() const { return size_; }

  private:
    friend std::shared_ptr<SharedFile> open_shared_file(std::string_view name);
    SharedFile(int fd, std::int64_t size) : fd_(fd), size_(size) {}
    int fd_;
    std::int64_t size_;
};

// Opens `name` (through the resolver) for reading, a regular file only (as
// open_file); null when it cannot be opened.
std::shared_ptr<SharedFile> open_shared_file(std::string_view name);

// A stream on the bytes [start, start + size) of `file`, positioned at its
// start; null when the part lies outside the file. Close it with fclose.
std::FILE* open_part_stream(const std::shared_ptr<SharedFile>& file, std::int64_t start,
                            std::int64_t size);
// For a stream made by open_part_stream (and not yet closed): its part's
// start and size in the shared file. False for any other stream.
bool part_stream_range(std::FILE* stream, std::int64_t& start, std::int64_t& size);
} // namespace plat
