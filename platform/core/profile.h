// Private-profile ini files with the Windows semantics the game relies on.
//
// Reading: sections and keys match without regard to case and the first
// match wins; values are trimmed and one pair of surrounding quotes is
// dropped; lines that begin with ';' are comments; CR LF and LF both end a
// line. A missing key gives the default.
// Writing creates the file, the section or the key, or replaces the value in
// place, keeping every other line as it was. Each write goes to a temporary
// file in the same folder that is renamed over the old one, so a crash never
// leaves a half-written file. Paths go through the file resolver.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat
{
// The largest settings file read, in bytes. Every read loads the whole file,
// so an endless one (a link to /dev/zero would read gigabytes before memory
// ran out) must be stopped; the game's largest ships at about 4 KB, and a
// megabyte leaves room for any hand-edited file while keeping each read
// within a few milliseconds and a megabyte of memory.
constexpr std::size_t k_profile_max_size = 1024 * 1024;

// Why an existing settings file was not read (a missing file is no error:
// its keys give their defaults).
enum class ProfileError
{
    none,
    not_regular, // a FIFO, a device or a folder in its place
    too_large,   // longer than k_profile_max_size
    unreadable,  // no permission, a read error
};
// The error as the end of a sentence naming the file ("is not a regular file").
const char* profile_error_text(ProfileError error);

// The value of `key` in `section`, or nothing when the file, the section or
// the key is missing, or when the file cannot be read (then `error`, when
// given, says why; otherwise it is set to none).
std::optional<std::string> profile_find(std::string_view section, std::string_view key,
                                        std::string_view path, ProfileError* error = nullptr);
std::string profile_get_string(std::string_view section, std::string_view key,
                               std::string_view default_value, std::string_view path);
// Sign and decimal digits up to the first other character (0 when there are
// none); the default when the key is missing.
int profile_get_int(std::string_view section, std::string_view key, int default_value,
                    std::string_view path);
int profile_parse_int(std::string_view text);
// The keys of the first section of that name, in file order.
std::vector<std::string> profile_keys(std::string_view section, std::string_view path,
                                      ProfileError* error = nullptr);

// False when the file cannot be read (see ProfileError) or written, or when a name or the value
// would break the file's lines (a line break, '=' in a key, ']' in a section, a key
// that is blank or begins like a header '[' or a comment ';').
bool profile_write_string(std::string_view section, std::string_view key, std::string_view value,
                          std::string_view path);
bool profile_write_int(std::string_view section, std::string_view key, int value,
                       std::string_view path);
// Removes the key's line; true also when there was no such key.
bool profile_delete_key(std::string_view section, std::string_view key, std::string_view path);

// printf formatting in the "C" locale, whatever locale the process runs in,
// so numbers written to settings files always read back.
std::string format_c(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformat_c(const char* format, std::va_list args);

// Test hook: called with the temporary file's path after it is complete and
// before it replaces the old file. Null (the default) for none.
using ProfileCommitHook = void (*)(const char* temp_path);
void set_profile_commit_hook(ProfileCommitHook hook);
} // namespace plat
