// The file resolver: every file either program opens goes through it.
// Backslashes become slashes; a name that does not exist as spelled is
// matched without regard to case, component by component; a new file keeps
// the spelling it is given (its existing parent folders are still matched),
// unless it was found before in another spelling and is gone now: then it
// takes that spelling again.
//
// Safe to call during static initialisation: the log opens "debug.txt"
// through it, and tables constructed before main may log.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace plat
{
// The path under which `name` exists, or the path a new file of that name
// gets. Where several entries differ only in case and none matches exactly,
// the first in byte order is taken, so the choice does not depend on the
// order in which the folder lists them.
std::string resolve_path(std::string_view name);
// fopen through the resolver, of regular files only: a FIFO, a device or a
// folder in a data file's place would block the game for good (a FIFO's open
// waits for its other end) or never end (a device), so it is refused, null
// with errno EINVAL, without waiting on it. Write-only modes ("w", "a") also
// take a character device (/dev/null, /dev/full), whose writes never wait.
// "w" modes empty only a regular file.
std::FILE* open_file(const char* name, const char* mode);
bool file_exists(std::string_view name); // resolves; true for any existing entry
// True when `name` (resolved) exists and is no regular file: what open_file
// refuses to read, so that a reader can say so instead of taking it for missing.
bool is_irregular_file(std::string_view name);
// open(2) of an already resolved path with `flags` (O_RDONLY, O_WRONLY or
// O_RDWR, O_CREAT, O_APPEND; never O_TRUNC), of the files open_file takes;
// the descriptor blocks as usual afterwards. -1 with errno set.
int open_regular(const std::string& path, int flags, unsigned create_mode = 0666);
// Opens `name` for appending (creating it when missing), writes `size` bytes
// and closes it again, as open_file with "a+", a write and a close would, in
// fewer system calls (the log appends a line this way, many a frame).
// False when it cannot be opened (also when it is no regular file) or not
// all was written.
bool append_to_file(const char* name, const char* text, std::size_t size);

// Names compared as the game compares file, section, key and sample names:
// without regard to case, ASCII letters only (so no locale can change it).
bool equal_nocase(std::string_view a, std::string_view b);

// The current directory, of any length; empty when it cannot be read.
std::string current_directory();
} // namespace plat
