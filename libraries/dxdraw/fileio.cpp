/*
 * Opens files by name, first as members of one archive and then as loose files on disk.
 * init_fileio reads the index, opens the data file, works out the member sizes and only then marks
 * the archive open, which is what turns the member lookup on. Each member stream is a view of a
 * part of the shared data file. rc_fseek and rc_fclose ask the stream itself whether it is such a
 * view, so callers treat both sorts alike. Before init_fileio and after exit_fileio just the loose
 * files are found.
 */
#include "libraries/dxdraw/fileio.h"
#include "libraries/dxdraw/lefile.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/files.h"
#include "platform/core/part_stream.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

namespace
{
// The index stores the name and the offset; m_size is not in it and stays 0 until derive_sizes
// fills it in.
struct t_rc_member
{
    char m_name[RC_NAME_LENGTH];
    std::int32_t m_offset;
    std::int32_t m_size;
};

// The member an open member stream shows, in data-file positions.
struct t_rc_stream
{
    long m_start;
    long m_end;
};

int g_archive_open = 0;
std::int16_t g_member_count = 0;
std::vector<t_rc_member> g_members;
std::shared_ptr<plat::SharedFile> g_data;

// Any n other than 2 reads four bytes, so out must point to a variable of the matching size.
bool read_le(std::FILE* f, void* out, int n)
{
    c_le_file file(f);
    return n == 2 ? file.i16(*static_cast<std::int16_t*>(out))
                  : file.i32(*static_cast<std::int32_t*>(out));
}

// The index is a 16-bit count followed by records of 20 name bytes and a 4-byte offset, so three
// members take 2 + 3 * 24 = 74 bytes.
void read_index(const char* index_path)
{
    std::FILE* f = plat::open_file(index_path, "rb");
    // Comes before the general message because it ends the program with the more exact one when
    // something other than a regular file has this name.
    if (!f) rc_refuse_irregular_file(index_path);
    if (!f) fatal_error("%s(%d) : could not open <%s>", SRC_FILE, __LINE__, index_path);
    std::int16_t count = 0;
    // The count is signed, and a negative one would become an enormous size in the assign below.
    // After this test there is at least one member.
    if (!read_le(f, &count, 2) || count < 1)
        fatal_error("%s(%d) : could not open <%s>", SRC_FILE, __LINE__, index_path);
    g_members.assign(static_cast<std::size_t>(count), t_rc_member{});
    for (t_rc_member& m : g_members)
    {
        if (std::fread(m.m_name, 1, RC_NAME_LENGTH, f) != RC_NAME_LENGTH ||
            !read_le(f, &m.m_offset, 4))
            fatal_error(" %s(%d) : error while reading file list\n", SRC_FILE, __LINE__);
        // A name that fills its field has no terminator and would run into the offset.
        if (!std::memchr(m.m_name, 0, RC_NAME_LENGTH))
            fatal_error("%s(%d) : member name of %d characters or more in <%s>", SRC_FILE, __LINE__,
                        RC_NAME_LENGTH, index_path);
    }
    std::fclose(f);
    g_member_count = count;
}

// Sizes from the offsets; members must lie in order inside the data file.
void derive_sizes(const char* data_path)
{
    std::int64_t length = g_data->size();
    for (std::size_t i = 0; i < g_members.size(); ++i)
    {
        // A member ends where the next begins, and the last one ends with the data file. Offsets
        // 0, 500 and 1200 in a file of 2000 bytes give the sizes 500, 700 and 800.
        std::int64_t next = i + 1 < g_members.size() ? g_members[i + 1].m_offset : length;
        // Equal neighbouring offsets are allowed and give an empty member.
        if (g_members[i].m_offset < 0 || next < g_members[i].m_offset || next > length)
            fatal_error("%s(%d) : member offsets out of order in <%s>", SRC_FILE, __LINE__,
                        data_path);
        g_members[i].m_size = static_cast<std::int32_t>(next - g_members[i].m_offset);
    }
}

// Needs the derived sizes, so it runs after derive_sizes. Names are padded or cut to 20 columns to
// keep the table straight.
void log_listing(const char* data_path)
{
    const char* dashes = "---------------------------------";
    log_printf("%c %s\n", 0xFE, data_path);
    log_printf(" %-*.*s %-*.*s\n", 20, 20, "Bestand", 10, 10, "Grootte");
    log_printf("%-*.*s\n", 33, 33, dashes);
    for (const t_rc_member& m : g_members)
        log_printf(" %-*.*s %-*d\n", 20, 20, m.m_name, 10, m.m_size);
    log_printf("%-*.*s\n", 33, 33, dashes);
}

// False means that the stream is a loose file, which is how the seek and close calls tell the two
// apart.
bool find_stream(std::FILE* stream, t_rc_stream& out)
{
    std::int64_t start = 0, size = 0;
    if (!plat::part_stream_range(stream, start, size)) return false;
    out = {static_cast<long>(start), static_cast<long>(start + size)};
    return true;
}

// Searches in index order, so the first of two names that differ only in case wins. The comparison
// relies on the terminator that read_index insists on. Gives -1 when there is no such member.
int find_member(const char* name)
{
    for (std::size_t i = 0; i < g_members.size(); ++i)
        if (strcasecmp(g_members[i].m_name, name) == 0) return static_cast<int>(i);
    return -1;
}
} // namespace

int init_fileio(const char* index_path, const char* data_path)
{
    // A second call keeps the archive that is already open and ignores the new paths. Changing
    // archives takes an exit_fileio in between.
    if (g_archive_open)
    {
        log_printf(" %s(%d) : warning : double call to init_fileio potential error.\n", SRC_FILE,
                   __LINE__);
        return 0;
    }
    read_index(index_path);
    g_data = plat::open_shared_file(data_path);
    if (!g_data) rc_refuse_irregular_file(data_path);
    if (!g_data) fatal_error("%s(%d) : could not open <%s>", SRC_FILE, __LINE__, data_path);
    derive_sizes(data_path);
    log_listing(data_path);
    // Set last, so that the lookup never sees members without sizes or without a data file.
    g_archive_open = 1;
    return 0;
}

void exit_fileio()
{
    if (!g_archive_open) return;
    // Member streams still open keep the data file alive until they are closed.
    g_members.clear();
    g_member_count = 0;
    g_data.reset();
    g_archive_open = 0;
}

std::FILE* rc_fopen(const char* name)
{
    if (!name) return nullptr;
    // A member hides a loose file of the same name. If its stream cannot be opened, the search
    // goes on with the loose file.
    if (g_archive_open)
        if (int i = find_member(name); i >= 0)
        {
            const t_rc_member& m = g_members[i];
            std::FILE* f = plat::open_part_stream(g_data, m.m_offset, m.m_size);
            if (f)
            {
                log_printf(" %s(%d)  : file open succeeded [%s] %d/%d pos %d %d %d\n", SRC_FILE,
                           __LINE__, name, i, g_member_count, m.m_offset, g_data->descriptor(), 0);
                return f;
            }
        }
    std::FILE* f = plat::open_file(name, "rb");
    if (f)
        log_printf(" %s(%d)  : file open succeeded [%s]\n", SRC_FILE, __LINE__, name);
    else
    {
        log_printf(" %s(%d)  : file open failed [%s]\n", SRC_FILE, __LINE__, name);
        // Ends the program for a folder or a device, so null comes back just for names that could
        // not be opened for another reason.
        rc_refuse_irregular_file(name);
    }
    return f;
}

void rc_refuse_irregular_file(const char* name)
{
    if (name && plat::is_irregular_file(name))
        fatal_error("%s(%d) : could not open <%s>: not a regular file", SRC_FILE, __LINE__, name);
}

// A member's target is worked out in data-file positions, checked against the member's range and
// turned back into a position in the stream. Leaving the range is fatal, while a loose file gets
// the plain fseek with its usual error result.
int rc_fseek(std::FILE* stream, long offset, int origin)
{
    if (!stream) fatal_error("%s(%d) : null ptr assignment !", SRC_FILE, __LINE__);
    t_rc_stream m;
    if (!find_stream(stream, m)) return std::fseek(stream, offset, origin);
    const t_rc_stream* s = &m;
    // The stream counts from the member's start. For a member from 500 to 1200 read up to 100,
    // here is 600; moving on by 50 gives 650, which is passed on as 150.
    long here = s->m_start + std::ftell(stream);
    long to = 0;
    switch (origin)
    {
    case SEEK_SET:
        to = s->m_start + offset;
        break;
    case SEEK_CUR:
        to = here + offset;
        break;
    case SEEK_END:
        to = s->m_end + offset;
        if (to > s->m_end)
            fatal_error("%s(%d) : fseeking past end file! (%d,%d,%d)", SRC_FILE, __LINE__,
                        static_cast<int>(s->m_start), static_cast<int>(s->m_end),
                        static_cast<int>(offset));
        break;
    default:
        fatal_error("%s(%d) : illegal fseek cmd.\n", SRC_FILE, __LINE__);
    }
    // The end itself is a valid target, as in an ordinary file; the next read there finds no data.
    if (to < s->m_start || to > s->m_end)
        fatal_error("%s(%d) : fseeking past end or begin of file!", SRC_FILE, __LINE__);
    return std::fseek(stream, to - s->m_start, SEEK_SET);
}

void rc_fclose(std::FILE* stream)
{
    if (!stream) fatal_error("%s(%d) : null ptr assignment !", SRC_FILE, __LINE__);
    t_rc_stream m;
    // The range must be asked for before fclose, after which the stream may no longer be used.
    if (find_stream(stream, m))
    {
        // Only this member's view goes; the shared data file stays open.
        std::fclose(stream);
        return;
    }
    if (!g_archive_open) log_printf(" %s(%d)  : file close\n", SRC_FILE, __LINE__);
    std::fclose(stream);
}

int rc_file_exists(const char* name)
{
    if (!name) return 0;
    // The index is enough to answer for a member, so no stream is opened.
    if (g_archive_open && find_member(name) >= 0) return 1;
    // A question: a FIFO or a device in the name's place is no file here,
    // and the caller says what it missed.
    std::FILE* f = plat::open_file(name, "rb");
    if (!f) return 0;
    std::fclose(f);
    return 1;
}
