/*
 * Plays samples from a fixed table of slots, each holding a device buffer, the file name and an
 * age. init_xvga_sound must succeed first: it tries output modes until the device accepts one.
 * play_sound and load_sound both pick a slot through choose_slot, which reuses an idle copy of the
 * sample, duplicates a playing one or loads the file, giving up another slot when the table is
 * full. The slot number returned is the handle for the other calls; they do nothing before a
 * start, and a number outside the table is fatal. exit_xvga_sound clears the table and the step
 * flags so that a new start is possible.
 */
#include "libraries/dxdraw/sound.h"
#include "libraries/dxdraw/lefile.h"
#include "libraries/dxdraw/fileio.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/files.h"
#include "platform/audio/audio_device.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Each row gives rate, bits, stereo and bytes per frame; the last is bits / 8 times the channels,
// so 16-bit stereo has 4. The order is a ranking: init_xvga_sound walks from the end towards the
// front, so 44100 Hz 16-bit stereo is tried first.
const t_sound_mode sound_modes[SOUND_MODE_COUNT] = {
    {11025, 8, 0, 1},  {11025, 8, 1, 2},  {16000, 8, 0, 1},  {16000, 8, 1, 2},  {22050, 8, 0, 1},
    {22050, 8, 1, 2},  {44100, 8, 0, 1},  {44100, 8, 1, 2},  {16000, 16, 0, 2}, {16000, 16, 1, 4},
    {22050, 16, 0, 2}, {22050, 16, 1, 4}, {44100, 16, 0, 2}, {44100, 16, 1, 4},
};

// Null with a count of 0 until make_slot_table runs and again after exit_xvga_sound, so the index
// checks then refuse every slot.
t_sound_slot* xvga_sound = nullptr;
int xvga_sound_count = 0;
// Set once the device has accepted a format, which is later than the table is made; the public
// calls test this and not the table pointer.
int xvga_sound_initialised = 0;

namespace
{
t_sound_driver* g_sound_drivers = nullptr;
int g_sound_driver_count = 0;
// Index into g_sound_drivers, or -1 when no such driver was listed.
int g_sb16_driver = -1;
int g_secondary_driver = -1;
// These flags record which steps of the start are done, so start_sound can be called again with
// another mode and carry on at the step that failed.
int g_sound_object_made = 0;
int g_sound_coop_set = 0;
int g_sound_slots_made = 0;
int g_sound_primary_set = 0;

bool ends_with_vxd(const char* module)
{
    // The length test comes first, or a name shorter than four characters would be compared from
    // before its start.
    const std::size_t n = std::strlen(module);
    return n >= 4 && plat::equal_nocase(module + n - 4, ".VXD");
}

// Cuts a text that is too long to size - 1 characters and always ends it with a zero, so size must
// be at least 1.
void copy_text(char* out, const std::string& text, std::size_t size)
{
    std::snprintf(out, size, "%.*s", static_cast<int>(size - 1), text.c_str());
}

void enumerate_drivers()
{
    if (!g_sound_drivers)
    {
        g_sound_drivers =
            static_cast<t_sound_driver*>(std::calloc(SOUND_DRIVER_MAX, sizeof(t_sound_driver)));
        if (!g_sound_drivers)
            fatal_error(" %s(%d) : not enough memory to retrieve driver info\n", SRC_FILE,
                        __LINE__);
    }
    for (const plat::AudioDriverInfo& d : plat::audio_drivers())
    {
        // The table has a fixed size; drivers beyond it are left out.
        if (g_sound_driver_count >= SOUND_DRIVER_MAX) break;
        t_sound_driver& rec = g_sound_drivers[g_sound_driver_count];
        copy_text(rec.description, d.description, sizeof rec.description);
        copy_text(rec.module, d.module, sizeof rec.module);
        log_printf("%s, %s\n", rec.description, rec.module);
        if (plat::equal_nocase(rec.module, "SB16.VXD"))
        {
            log_printf("sb16 driver found %d\n", g_sound_driver_count);
            g_sb16_driver = g_sound_driver_count;
        }
        // Its module ends in ".VXD" too: it is also the secondary driver.
        if (ends_with_vxd(rec.module))
        {
            log_printf("secondary driver found %d\n", g_sound_driver_count);
            // When several modules match, the last one listed stays recorded.
            g_secondary_driver = g_sound_driver_count;
        }
        ++g_sound_driver_count;
    }
}

// The driver indexes decide only what is logged: plat::audio_open is not told which driver to use.
int create_sound_object()
{
    if (g_sb16_driver >= 0)
        log_printf("Attempting to use sb16 driver\n");
    else if (g_secondary_driver >= 0)
        log_printf("Attempting to use secondary driver\n");
    else
        log_printf("Using default driver\n");
    std::string error;
    if (!plat::audio_open(error))
    {
        log_printf(" %s(%d) : error creating sound object (%s)\n", SRC_FILE, __LINE__,
                   ds_error_name(plat::SoundResult::no_driver));
        return SOUND_ERR_NO_SOUND;
    }
    if (g_sb16_driver >= 0)
        log_printf("Attempting to use sb16 driver succesful\n");
    else if (g_secondary_driver >= 0)
        log_printf("Attempting to use secondary (unknown) driver succesful\n");
    // Set only after success, so a failed attempt is made again on the next start.
    g_sound_object_made = 1;
    return 0;
}

void make_slot_table(int count)
{
    // The duplicate of a playing sample needs a second slot to go to.
    if (count < 2)
        fatal_error(" %s(%d) : illegal number of sound buffers %d, at least 2 are needed\n",
                    SRC_FILE, __LINE__, count);
    // The zeroed memory makes each slot free, with no buffer and age 0.
    xvga_sound = static_cast<t_sound_slot*>(
        std::calloc(static_cast<std::size_t>(count), sizeof(t_sound_slot)));
    if (!xvga_sound)
        fatal_error(" %s(%d) : not enough memory to create sound buffers\n", SRC_FILE, __LINE__);
    // -1 is what get_sound_user_value also returns for a slot without a sample, so an unset value
    // reads as none.
    for (int i = 0; i < count; ++i)
        xvga_sound[i].user_value = -1;
    xvga_sound_count = count;
    g_sound_slots_made = 1;
}

// The mode must already be in range, as it indexes the table directly. A refused format is
// returned as an error so that the next mode can be tried, but a device that takes the format and
// then does not start is fatal.
int set_primary_format(int mode)
{
    const t_sound_mode& m = sound_modes[mode];
    const plat::SoundFormat f{m.stereo ? 2 : 1, m.rate, m.bits, m.align};
    if (!plat::audio_set_format(f))
    {
        log_printf(" %s(%d) : error setting format (%s)\n", SRC_FILE, __LINE__,
                   ds_error_name(plat::SoundResult::bad_format));
        return SOUND_ERR_FORMAT;
    }
    if (!plat::audio_start())
        fatal_error(" %s(%d) : error starting primary sound buffer (%s)\n", SRC_FILE, __LINE__,
                    ds_error_name(plat::SoundResult::invalid_call));
    log_printf("setting sound format %dHz %dbits %s\n", m.rate, m.bits,
               m.stereo ? "STEREO" : "MONO");
    g_sound_primary_set = 1;
    return 0;
}

// Performs each step once, however many modes are tried. The count matters only on the call that
// makes the table; later calls keep the table they find.
int start_sound(int count, int mode)
{
    enumerate_drivers();
    if (xvga_sound_initialised) return 0;
    if (!g_sound_object_made)
        if (int r = create_sound_object()) return r;
    g_sound_coop_set = 1; // nothing else holds the output: the level is always given
    if (!g_sound_slots_made) make_slot_table(count);
    // Must stay ahead of set_primary_format, which reads sound_modes[mode] without a check.
    if (mode < 0 || mode >= SOUND_MODE_COUNT)
        fatal_error(" %s(%d) : error illegal sound mode selected\n", SRC_FILE, __LINE__);
    if (!g_sound_primary_set)
        if (int r = set_primary_format(mode)) return r;
    xvga_sound_initialised = 1;
    return 0;
}

void check_slot_status_index(int slot)
{
    if (slot < 0 || slot >= xvga_sound_count)
        fatal_error(" %s(%d) : illegal sound buffer index %d [0..%d]\n", SRC_FILE, __LINE__, slot,
                    xvga_sound_count);
}

// Accepts the same range as check_slot_status_index, from 0 to one below the count, and differs
// only in its message.
void check_slot_index(int slot)
{
    if (slot < 0 || slot >= xvga_sound_count)
        fatal_error(" %s(%d) : sound buffer index illegal %d\n", SRC_FILE, __LINE__, slot);
}

// For calls on a slot's buffer that have no reason to fail: any result other than ok is fatal.
void check_call(plat::SoundResult r, int slot)
{
    if (r != plat::SoundResult::ok)
        fatal_error(" %s(%d) : sound buffer index illegal %d (%s)\n", SRC_FILE, __LINE__, slot,
                    ds_error_name(r));
}

// The slot must hold a buffer. Callers either test in_use, get the slot from find_slot or
// choose_slot, or run, like evict_slot, only when no slot is free.
bool slot_playing(int slot)
{
    std::uint32_t status = 0;
    plat::SoundResult r = plat::sound_get_status(xvga_sound[slot].buffer, status);
    if (r != plat::SoundResult::ok)
        fatal_error(" %s(%d) : getting sound status failed %d (%s)\n", SRC_FILE, __LINE__, slot,
                    ds_error_name(r));
    return (status & plat::SOUND_STATUS_PLAYING) != 0;
}

void free_slot(int slot)
{
    t_sound_slot& s = xvga_sound[slot];
    // The result of stopping is ignored; only a failed release is fatal.
    plat::sound_stop(s.buffer);
    plat::SoundResult r = plat::sound_release(s.buffer);
    if (r != plat::SoundResult::ok)
        fatal_error(" %s(%d) : error releasing sound buffer (%s)\n", SRC_FILE, __LINE__,
                    ds_error_name(r));
    s.buffer = nullptr;
    // The old name stays in the record, but find_slot tests in_use first and so no longer finds
    // it.
    s.in_use = 0;
    s.age = 0;
}

// Fills a slot's buffer from the sample data; a short read leaves the rest
// silent. Read in pieces: a header may claim far more data than the file has.
void fill_buffer(std::FILE* f, int slot, std::uint32_t length)
{
    // Pieces are at most 65536 bytes: a length of 150000 is read as 65536, 65536 and 18928.
    std::vector<std::uint8_t> piece(std::min<std::uint32_t>(length, 1u << 16));
    for (std::uint32_t done = 0; done < length;)
    {
        const std::size_t want = std::min<std::size_t>(piece.size(), length - done);
        const std::size_t got = std::fread(piece.data(), 1, want, f);
        // Written before the test for a short read, so the last incomplete piece is still heard.
        plat::SoundResult r = plat::sound_write(xvga_sound[slot].buffer, done, piece.data(),
                                                static_cast<std::uint32_t>(got));
        if (r != plat::SoundResult::ok)
            fatal_error(" %s(%d) : error unlocking sound buffer (%d) (%s)\n", SRC_FILE, __LINE__,
                        slot, ds_error_name(r));
        if (got < want) break;
        done += static_cast<std::uint32_t>(got);
    }
}

// Does not mark the slot as used; new_sample_slot does so after success, which leaves the slot
// free when the file is missing or too short for its header.
int load_sample(int slot, const char* name)
{
    std::FILE* f = rc_fopen(name);
    if (!f)
    {
        log_printf("[%s]\n", name);
        return SOUND_ERR_FILE_MISSING;
    }
    std::uint8_t h[44];
    if (std::fread(h, 1, sizeof h, f) != sizeof h)
    {
        rc_fclose(f);
        return SOUND_ERR_FILE_READ;
    }
    // A channel count of 0 or 1 is taken as mono, anything higher as stereo.
    const int channels = le_u16(h + 22) > 1 ? 2 : 1;
    const int rate = static_cast<int>(le_u32(h + 24));
    const int align = le_u16(h + 32);
    const int bits = le_u16(h + 34);
    const std::uint32_t declared = le_u32(h + 40);
    // The buffer holds what the file holds: a header that claims more gets
    // the data that is there (at least one silent frame, as a short file
    // always had) instead of a buffer sized from the claim.
    const long long present = c_le_file(f).remaining();
    // With 10000 bytes declared, 4000 present and an align of 2, the length is 4000; with none
    // present it is 2. The cast loses nothing, because present is used only when it is below the
    // 32-bit declared value.
    const std::uint32_t length =
        declared <= present ? declared
                            : static_cast<std::uint32_t>(std::max<long long>(present, align));
    log_printf("file        : %s\n", name);
    log_printf("bufferlength:%d\n", static_cast<int>(declared));
    log_printf("samplerate  :%d\n", rate);
    log_printf("bpps        :%d\n", bits);
    log_printf("align       :%d stereo %d\n", align, channels > 1);
    // Keeps the length the header states, which can be more than the buffer holds.
    xvga_sound[slot].data_length = static_cast<int>(declared);
    plat::SoundResult r = plat::sound_create(plat::SoundFormat{channels, rate, bits, align}, length,
                                             xvga_sound[slot].buffer);
    if (r != plat::SoundResult::ok)
        fatal_error(" %s(%d) : error creating sound buffer (%s)\n", SRC_FILE, __LINE__,
                    ds_error_name(r));
    // The sample data starts right after the 44-byte header; the seek makes the filling
    // independent of where the size check left the stream.
    rc_fseek(f, 44, SEEK_SET);
    fill_buffer(f, slot, length);
    rc_fclose(f);
    return 0;
}

// The slot to give up for a new sample: the idle one with the lowest age,
// never `spared`. Every slot is tested for playing, so a playing loop is cut
// only when every slot plays.
int evict_slot(int spared)
{
    // With ages 8, 3 and 5 and slot 1 playing, slot 2 is chosen. Of equal ages the lowest index
    // wins.
    int victim = -1;
    for (int i = 0; i < xvga_sound_count; ++i)
        if (i != spared && !slot_playing(i) &&
            (victim < 0 || xvga_sound[i].age < xvga_sound[victim].age))
            victim = i;
    // Reached when all candidates play: slot 0 is cut off, or slot 1 if slot 0 is spared. Slot 1
    // exists because make_slot_table demands at least two.
    if (victim < 0) victim = spared == 0 ? 1 : 0;
    if (victim == spared) fatal_error(" %s(%d) : duplicate buffers\n", SRC_FILE, __LINE__);
    log_printf("deleting %d\n", victim);
    free_slot(victim);
    // Each eviction lowers the other ages by one, but not below 1, so samples that are not asked
    // for again drift towards being chosen. In a table of 8 a new sample starts at 8 and stands at
    // 5 after three evictions. Kept samples count down too, from their own starting age.
    for (int i = 0; i < xvga_sound_count; ++i)
        if (i != victim && xvga_sound[i].age > 1) --xvga_sound[i].age;
    return victim;
}

// Returns -1 when the table is full, which is the callers' signal to evict.
int first_free_slot()
{
    for (int i = 0; i < xvga_sound_count; ++i)
    {
        if (!xvga_sound[i].in_use) return i;
        log_printf("%d used %d\n", i, xvga_sound[i].in_use);
    }
    return -1;
}

// Compares without regard to case. Starting at from lets duplicate_slot step through further
// copies of a name; a start past the end simply finds nothing.
int find_slot(const char* name, int from)
{
    for (int i = from; i < xvga_sound_count; ++i)
        if (xvga_sound[i].in_use && plat::equal_nocase(xvga_sound[i].name, name)) return i;
    return -1;
}

void take_name(int slot, const char* name)
{
    xvga_sound[slot].in_use = 1;
    // Would cut a long name, but choose_slot has already refused names that do not fit.
    std::snprintf(xvga_sound[slot].name, SOUND_NAME_SIZE, "%s", name);
}

int new_sample_slot(const char* name)
{
    int slot = first_free_slot();
    // -1 spares no slot, since no existing buffer is needed for loading from a file.
    if (slot < 0) slot = evict_slot(-1);
    log_printf("new buffer used %d\n", slot);
    // The name is taken only after a good load. If the load fails after an eviction, the evicted
    // sample is gone and its slot stays free.
    if (load_sample(slot, name) != 0) return -1;
    take_name(slot, name);
    return slot;
}

int duplicate_slot(int found, const char* name)
{
    // found is the first slot with this name, so searching after it covers all the other copies.
    // An idle one is reused, and so repeated playing adds a copy only when all present ones are
    // busy.
    for (int i = find_slot(name, found + 1); i >= 0; i = find_slot(name, i + 1))
        if (!slot_playing(i)) return i;
    int slot = first_free_slot();
    // The slot found is spared because its buffer is the source of the copy below.
    if (slot < 0) slot = evict_slot(found);
    log_printf("duplicate used %d\n", slot);
    take_name(slot, name);
    plat::SoundResult r = plat::sound_duplicate(xvga_sound[found].buffer, xvga_sound[slot].buffer);
    if (r != plat::SoundResult::ok)
        fatal_error(" %s(%d) : error duplicating sound buffer (%s)\n", SRC_FILE, __LINE__,
                    ds_error_name(r));
    // The duplicate does not pass through load_sample, which sets this field for loaded files.
    xvga_sound[slot].data_length = xvga_sound[found].data_length;
    return slot;
}

// Returns the slot to use, or -1 when sound is not running or the file could not be loaded.
int choose_slot(const char* name, int flags)
{
    if (!xvga_sound_initialised) return -1;
    // A cut name would never match its slot again.
    if (std::strlen(name) >= SOUND_NAME_SIZE)
        fatal_error(" %s(%d) : sound file name too long (%s), at most %d characters\n", SRC_FILE,
                    __LINE__, name, SOUND_NAME_SIZE - 1);
    const int found = find_slot(name, 0);
    int slot;
    if (found < 0)
        slot = new_sample_slot(name);
    else if (slot_playing(found))
        slot = duplicate_slot(found, name);
    else
        slot = found;
    if (slot < 0) return -1;
    // Set on every request, not just on loading, so a sample in regular use stays away from
    // eviction. A later request without SOUND_FLAG_KEEP brings a kept sample back to the ordinary
    // age.
    xvga_sound[slot].age = (flags & SOUND_FLAG_KEEP) ? SOUND_AGE_KEPT : xvga_sound_count;
    return slot;
}

// Both limits are allowed, so -100 is the loudest value accepted and 0 is fatal.
void check_volume(int slot, int volume)
{
    if (volume < -10000 || volume > -100)
        fatal_error(" %s(%d) : attempt at setting buffer %d to illegal volume %dDb\n", SRC_FILE,
                    __LINE__, slot, volume);
}
} // namespace

// Returns 1 when a mode was accepted and 0 when there is no sound. Mode 0 is not tried.
int init_xvga_sound(int count)
{
    for (int mode = SOUND_MODE_COUNT - 1; mode >= 1; --mode)
    {
        const int r = start_sound(count, mode);
        // Without a device no other mode can help, so the search ends; only a refused format leads
        // on to the next mode.
        if (r == SOUND_ERR_NO_SOUND) return 0;
        if (r == SOUND_ERR_FORMAT) continue;
        const t_sound_mode& m = sound_modes[mode];
        log_printf("Sound mode used (%d): freq %d, bps %d, stereo %d\n", mode, m.rate, m.bits,
                   m.stereo);
        return 1;
    }
    return 0;
}

void exit_xvga_sound()
{
    log_printf("Exiting Sound Lib\n");
    if (xvga_sound_initialised)
    {
        log_printf("Deleting all sound buffers\n");
        // The buffers go before the device that they belong to is closed.
        for (int i = 0; i < xvga_sound_count; ++i)
            if (xvga_sound[i].in_use) free_slot(i);
        log_printf("release sound buffers\n");
        plat::audio_close();
        log_printf("Discard xvga_sound buffer\n");
    }
    // A start that never reached a sound mode leaves the device and the
    // table behind; they go too, so that a later start begins afresh.
    plat::audio_close();
    std::free(xvga_sound);
    xvga_sound = nullptr;
    xvga_sound_count = 0;
    xvga_sound_initialised = 0;
    // If these stayed set, the next start would skip making the table and work with a null
    // pointer.
    g_sound_object_made = g_sound_coop_set = g_sound_slots_made = g_sound_primary_set = 0;
}

// Returns the slot number for later calls, or -1 when nothing can be played. The same name played
// twice at once occupies two slots, so the numbers differ.
int play_sound(const char* name, int volume, int flags)
{
    const int slot = choose_slot(name, flags);
    if (slot < 0) return -1;
    if (!slot_playing(slot))
    {
        // Set before playing, so that the sample does not begin at the volume left from its last
        // use.
        set_sound_volume(slot, volume);
        plat::SoundResult r =
            plat::sound_play(xvga_sound[slot].buffer, (flags & SOUND_FLAG_LOOP) != 0);
        if (r != plat::SoundResult::ok)
            fatal_error(" %s(%d) : error playing sound %d (%s)\n", SRC_FILE, __LINE__, slot,
                        ds_error_name(r));
        log_printf("playing %s buffer %d\n", xvga_sound[slot].name, slot);
    }
    return slot;
}

// Readies a sample without starting it. If the name is playing already, the slot returned is
// another copy and not the one being heard.
int load_sound(const char* name, int flags)
{
    return choose_slot(name, flags);
}

// Returns 1 only if a playing sample was stopped. The slot keeps its sample, ready to be played
// again without loading.
int stop_sound(int slot)
{
    if (!xvga_sound_initialised) return 0;
    check_slot_status_index(slot);
    if (!xvga_sound[slot].in_use || !slot_playing(slot)) return 0;
    plat::SoundResult r = plat::sound_stop(xvga_sound[slot].buffer);
    // Stopping alone would keep the position; going back to 0 makes the next play start at the
    // beginning.
    if (r == plat::SoundResult::ok) r = plat::sound_set_position(xvga_sound[slot].buffer, 0);
    if (r != plat::SoundResult::ok)
        fatal_error(" %s(%d) : error releasing sound buffer (%s)\n", SRC_FILE, __LINE__,
                    ds_error_name(r));
    return 1;
}

// Stops the sample too if it plays. Afterwards the number is free for another sample, so the
// caller must not go on using it.
int release_sound(int slot)
{
    if (!xvga_sound_initialised) return 0;
    check_slot_status_index(slot);
    if (!xvga_sound[slot].in_use) return 0;
    free_slot(slot);
    return 1;
}

int sound_is_playing(int slot)
{
    if (!xvga_sound_initialised) return 0;
    check_slot_status_index(slot);
    // An empty slot counts as not playing, and testing in_use first keeps slot_playing away from a
    // slot without a buffer.
    return xvga_sound[slot].in_use && slot_playing(slot) ? 1 : 0;
}

// The slot and volume limits are checked before in_use, so a bad value is fatal even on an empty
// slot. Returns 1 if the volume was set, otherwise 0.
int set_sound_volume(int slot, int volume)
{
    if (!xvga_sound_initialised) return 0;
    check_slot_index(slot);
    check_volume(slot, volume);
    if (!xvga_sound[slot].in_use) return 0;
    check_call(plat::sound_set_volume(xvga_sound[slot].buffer, volume), slot);
    return 1;
}

// Accepts -10000 to 10000 with both ends included, and checks the range before in_use as the
// volume does.
int set_sound_pan(int slot, int pan)
{
    if (!xvga_sound_initialised) return 0;
    check_slot_index(slot);
    if (pan < -10000 || pan > 10000)
        fatal_error(" %s(%d) : attempt at setting buffer %d to pan %dDb\n", SRC_FILE, __LINE__,
                    slot, pan);
    if (!xvga_sound[slot].in_use) return 0;
    check_call(plat::sound_set_pan(xvga_sound[slot].buffer, pan), slot);
    return 1;
}

int set_sound_frequency(int slot, int hz)
{
    if (!xvga_sound_initialised) return 0;
    check_slot_index(slot);
    // 0 is let through beside the range 100 to 100000 and handed on unchanged.
    if (hz != 0 && (hz < 100 || hz > 100000))
        fatal_error(" %s(%d) : attempt at setting buffer %d to illegal sound frequency %dHz\n",
                    SRC_FILE, __LINE__, slot, hz);
    if (!xvga_sound[slot].in_use) return 0;
    check_call(plat::sound_set_frequency(xvga_sound[slot].buffer, static_cast<std::uint32_t>(hz)),
               slot);
    return 1;
}

// A result of 0 means that sound is not running or the slot is empty.
int get_sound_frequency(int slot)
{
    if (!xvga_sound_initialised) return 0;
    check_slot_index(slot);
    if (!xvga_sound[slot].in_use) return 0;
    std::uint32_t hz = 0;
    check_call(plat::sound_get_frequency(xvga_sound[slot].buffer, hz), slot);
    return static_cast<int>(hz);
}

// A number the caller may attach to a slot; it is kept in the table and does not reach the device.
int set_sound_user_value(int slot, int value)
{
    if (!xvga_sound_initialised) return 0;
    check_slot_index(slot);
    if (!xvga_sound[slot].in_use) return 0;
    xvga_sound[slot].user_value = value;
    return 1;
}

// Returns -1 for no value, so a stored -1 cannot be told apart from an empty slot.
int get_sound_user_value(int slot)
{
    if (!xvga_sound_initialised) return -1;
    check_slot_index(slot);
    return xvga_sound[slot].in_use ? xvga_sound[slot].user_value : -1;
}

// The texts are string literals: they stay valid and must not be freed.
const char* ds_error_name(plat::SoundResult result)
{
    using plat::SoundResult;
    switch (result)
    {
    case SoundResult::unsupported:
        return "this function is not supported at this time";
    case SoundResult::out_of_memory:
        return "not enough memory free for the direct sound subsystem";
    case SoundResult::invalid_param:
        return "invalid parameters passed to this function";
    case SoundResult::invalid_call:
        return "this function is not valid for the current state of the object";
    case SoundResult::bad_format:
        return "specified format is not supported";
    case SoundResult::no_driver:
        return "no sound driver is installed/available";
    case SoundResult::no_aggregation:
        return "object doesn't support aggregation";
    case SoundResult::allocated:
        return "request failed because resources (like priority level) were already allocated";
    case SoundResult::priority_level_needed:
        return "caller doesn't have the priority level needed for this function";
    case SoundResult::uninitialised:
        return "unitialized error ; call the initialize function first";
    // Also catches ok and any other result without a case above, so the caller gets a printable
    // text and not null.
    default:
        return "error unidentified";
    }
}
