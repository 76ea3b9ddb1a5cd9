/*
 * Reads, writes, deletes and lists settings in one current ini file, and separately splits a text
 * line into arguments. set_ini_filename must run first, since the functions that touch the file
 * end the program without it. A file that cannot be read is fatal too, but a failed write is only
 * logged and returned as 0. The splitter needs no file: it fills a static table that the two
 * argument getters read by index until the next split.
 */
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/files.h"
#include "platform/core/profile.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
int g_ini_set = 0;
std::string g_ini_path;

// The longest argument, 198 characters, takes 199 of the 200 bytes with its terminator.
char g_arguments[INI_MAX_ARGUMENTS][INI_MAX_ARGUMENT_LENGTH + 2];
int g_argument_count = 0;

// A settings file that is there but cannot be read (a FIFO or a device in
// its place, an endless or oversized file) would otherwise give the defaults
// of every key, as a missing one does, and start a race on settings nobody
// wrote: it ends the program naming the file.
void check_read(const char* function, plat::ProfileError error)
{
    if (error != plat::ProfileError::none)
        fatal_error("(%s) %s(%d) : ini file <%s> %s.", function, SRC_FILE, __LINE__,
                    g_ini_path.c_str(), plat::profile_error_text(error));
}

// A write that did not happen (a read-only file or folder, a full disk)
// keeps the old file whole; the log says which setting was not saved.
int written(const char* function, const char* section, const char* key, bool ok)
{
    if (!ok)
        log_printf("(%s) %s(%d) : could not write [%s] %s into <%s>.\n", function, SRC_FILE,
                   __LINE__, section ? section : "", key ? key : "", g_ini_path.c_str());
    return ok ? 1 : 0;
}

// Valid indexes run from 0 to g_argument_count - 1. Before the first split the count is 0, so any
// index ends the program.
void check_index(int index)
{
    if (index < 0 || index >= g_argument_count)
        fatal_error("(get_ini_argument_value) %s(%d) : index is invalid (%d) (max.%d).", SRC_FILE,
                    __LINE__, index, g_argument_count);
}
} // namespace

void set_ini_filename(const char* name)
{
    // A null name counts as length 0 and is refused together with an empty one.
    std::size_t n = name ? std::strlen(name) : 0;
    if (n < 1 || n > INI_MAX_FILENAME)
        fatal_error("(set_ini_filename) %s(%d) : filename has incorrect lenght.", SRC_FILE,
                    __LINE__);
    // The whole current directory, however long: a cut path would name another file.
    std::string dir = plat::current_directory();
    // The root directory already ends in a slash and gets no second one. An empty directory adds
    // nothing, which leaves the bare name as a relative path.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    g_ini_path = dir + name;
    g_ini_set = 1;
}

// A missing key and a stored 0 give the same result, so callers that must tell them apart need
// list_ini_keys or the string form.
int read_ini_value_setting(const char* section, const char* key)
{
    if (!g_ini_set)
        fatal_error("(read_ini_value_setting) %s(%d) : No ini file set, use set_ini_filename .",
                    SRC_FILE, __LINE__);
    plat::ProfileError error;
    auto v = plat::profile_find(section ? section : "", key ? key : "", g_ini_path, &error);
    // The error has to be checked before the value is used, because a failed read would otherwise
    // pass for a missing key.
    check_read("read_ini_value_setting", error);
    return v ? plat::profile_parse_int(*v) : 0;
}

// Returns the number of characters copied, without the terminator. Text that does not fit is cut:
// "racetrack" with size 8 leaves "racetra" and returns 7. A missing key gives an empty string and
// 0.
int read_ini_string_setting(const char* section, const char* key, char* buffer, int size)
{
    if (!g_ini_set)
        fatal_error("(read_ini_string_setting) %s(%d) : No ini file set, use set_ini_filename .",
                    SRC_FILE, __LINE__);
    // Must stay ahead of the copy: with size 0, size - 1 would become a huge unsigned limit.
    if (!buffer || size <= 0) return 0;
    plat::ProfileError error;
    std::string v =
        plat::profile_find(section ? section : "", key ? key : "", g_ini_path, &error).value_or("");
    check_read("read_ini_string_setting", error);
    std::size_t n = std::min(v.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, v.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

int write_ini_value_setting(const char* section, const char* key, int value)
{
    if (!g_ini_set)
        fatal_error("(write_ini_value_setting) %s(%d) : No ini file set, use set_ini_filename .",
                    SRC_FILE, __LINE__);
    return written(
        "write_ini_value_setting", section, key,
        plat::profile_write_int(section ? section : "", key ? key : "", value, g_ini_path));
}

// Null text is written as an empty string; it does not remove the key, which is the job of
// delete_ini_setting.
int write_ini_string_setting(const char* section, const char* key, const char* text)
{
    if (!g_ini_set)
        fatal_error("(write_ini_string_setting) %s(%d) : No ini file set, use set_ini_filename .",
                    SRC_FILE, __LINE__);
    return written("write_ini_string_setting", section, key,
                   plat::profile_write_string(section ? section : "", key ? key : "",
                                              text ? text : "", g_ini_path));
}

int delete_ini_setting(const char* section, const char* key)
{
    if (!g_ini_set)
        fatal_error("(delete_ini_setting) %s(%d) : No ini file set, use set_ini_filename .",
                    SRC_FILE, __LINE__);
    return written("delete_ini_setting", section, key,
                   plat::profile_delete_key(section ? section : "", key ? key : "", g_ini_path));
}

std::vector<std::string> list_ini_keys(const char* section)
{
    if (!g_ini_set)
        fatal_error("(list_ini_keys) %s(%d) : No ini file set, use set_ini_filename .", SRC_FILE,
                    __LINE__);
    plat::ProfileError error;
    std::vector<std::string> keys = plat::profile_keys(section ? section : "", g_ini_path, &error);
    check_read("list_ini_keys", error);
    return keys;
}

// Every separator ends an argument and the end of the line ends one more, so empty arguments
// count: "a,,b" gives 3, "1,2," gives 3 and an empty line gives 1.
int get_ini_arguments_online(const char* line, const char* separators)
{
    if (!separators) separators = ",=:";
    if (!line) line = "";
    int count = 0;
    int length = 0;
    char current[INI_MAX_ARGUMENT_LENGTH + 1];
    // Moves the collected characters into the next table row. current has no terminator of its
    // own, so length decides how much is copied, and it is reset for the next argument.
    auto store = [&]
    {
        if (count >= INI_MAX_ARGUMENTS)
            fatal_error(
                "(get_ini_arguments_online) %s(%d) : to many arguments on a line (max. %d).",
                SRC_FILE, __LINE__, INI_MAX_ARGUMENTS);
        std::memcpy(g_arguments[count], current, length);
        g_arguments[count][length] = 0;
        ++count;
        length = 0;
    };
    for (const char* p = line; *p; ++p)
    {
        // strchr would also find the terminating zero of separators, but the loop condition stops
        // before *p can be 0.
        if (std::strchr(separators, *p))
        {
            store();
            continue;
        }
        // Tested before the character is stored: the 198th is still accepted, the 199th ends the
        // program.
        if (length >= INI_MAX_ARGUMENT_LENGTH)
            fatal_error("(get_ini_arguments_online) %s(%d) : the lenght of an argument is to big "
                        "(max. %d).",
                        SRC_FILE, __LINE__, INI_MAX_ARGUMENT_LENGTH);
        current[length++] = *p;
    }
    // No separator follows the last argument, so it is stored here.
    store();
    g_argument_count = count;
    return count;
}

// atoi stops at the first character that is not part of a number: "12abc" gives 12 and "abc" gives
// 0.
int get_ini_argument_value(int index)
{
    check_index(index);
    return std::atoi(g_arguments[index]);
}

void get_ini_argument_string(int index, char* buffer, int length)
{
    check_index(index);
    if (!buffer || length <= 0) return;
    std::size_t n = std::min(std::strlen(g_arguments[index]), static_cast<std::size_t>(length - 1));
    std::memcpy(buffer, g_arguments[index], n);
    // Clears the whole rest of the buffer, which also terminates the string. With length 4, "7" is
    // followed by three zeros, and "12345" becomes "123" and one zero.
    std::memset(buffer + n, 0, static_cast<std::size_t>(length) - n);
}
