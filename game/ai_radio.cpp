/*
 * Plays police radio messages as chains of sound samples, at most one step per update call.
 * post_event takes an event when none is pending, turns the other sounds down and sets m_state to
 * the event's first step. update then starts a sample, waits until it has ended and moves on,
 * until stop restores the volumes and makes the radio idle again. init has to fill the sample
 * tables beforehand, and add_car_type must have run before a pursuit message reaches its car
 * description. set_location keeps the place that this message names.
 */
#include "game/ai_radio.h"
#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "game/ai_cops_chase.h"
#include "game/ev_arrest.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/skelet2d.h"
#include "game/snd_main.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

#include <algorithm>
#include <cstdio>
#include <string>

c_cop_radio g_cop_radio;

namespace
{
constexpr int k_first_location_trigger = 48; // '0'
constexpr int k_location_count = 10;
constexpr int k_max_stem = 64;
constexpr int k_duck = 30; // percent taken off effects and music while the radio speaks

// The sequence's start state of each event.
constexpr int k_start_state[6] = {0, 1, 8, 9, 11, 14};

int location_of_trigger(int id)
{
    // Ids 48 to 57 are locations 0 to 9: 52 gives 4, while 58 gives -1.
    const int l = id - k_first_location_trigger;
    return l >= 0 && l < k_location_count ? l : -1;
}

CSndSource* source(int index)
{
    return g_snd_engine.m_Sources.Get(index);
}

// A sound type the radio copies; without it there is nothing to copy.
const CSndType& template_type(const char* name)
{
    const CSndType* t = g_snd_engine.m_Types.Find(name);
    if (!t)
        fatal_error("%s (%d) Sound type %s not found for the police radio", SRC_FILE, __LINE__,
                    name);
    return *t;
}

// A copy of `base` under a new name and wave file, added to the sound types,
// with a source of its own.
int add_copied_type(const CSndType& base, const std::string& name, const std::string& wav,
                    const char* added_text)
{
    // The copy is taken before Add changes the type list, and base is not read again afterwards,
    // so it may refer to an entry of that list.
    CSndType copy = base;
    copy.m_Name = name;
    copy.m_Filename = wav;
    g_snd_engine.m_Types.Add(copy);
    log_printf("%s", added_text);
    const int s = g_snd_engine.m_Sources.Add(copy);
    log_printf("COPRADIO:Creating soundsource\n");
    return s;
}

int first_pick(int count)
{
    // Zero is returned for an empty table to avoid a division by zero; pick asserts on the empty
    // table when it is used.
    return count > 0 ? plat::rand() % count : 0;
}
} // namespace

c_cop_radio::c_cop_radio()
    : m_car_count(0), m_start_count(0), m_response_count(0), m_block_count(0),
      m_block_response_count(0), m_mega_count(0), m_start_index(0), m_response_index(0),
      m_car_index(0), m_block_index(0), m_block_response_index(0), m_mega_index(0),
      m_current_source(0), m_player_location(0), m_event_object(0), m_state(0), m_pending_event(0)
{
    // -1 marks an empty slot in all tables. Zero would not do, because the later tests take only
    // negative numbers as missing.
    std::fill(std::begin(m_car_samples), std::end(m_car_samples), -1);
    std::fill(std::begin(m_start_samples), std::end(m_start_samples), -1);
    std::fill(std::begin(m_response_samples), std::end(m_response_samples), -1);
    std::fill(std::begin(m_location_samples), std::end(m_location_samples), -1);
    std::fill(std::begin(m_block_samples), std::end(m_block_samples), -1);
    std::fill(std::begin(m_block_response_samples), std::end(m_block_response_samples), -1);
    std::fill(std::begin(m_mega_samples), std::end(m_mega_samples), -1);
}

c_cop_radio::~c_cop_radio()
{
    m_current_source = 0;
    m_state = 0;
}

// Slots 0.. take the static sources of the names until one is missing; the
// count is the table's size either way.
int c_cop_radio::fill_table(const char* format, int* table, int size, const char* missing_text)
{
    // The names must be numbered without gaps: if number 2 is missing, slots 0 and 1 are filled
    // and the rest stay -1, even when a number 3 exists.
    for (int i = 0; i < size; ++i)
    {
        char name[64];
        std::snprintf(name, sizeof name, format, i);
        log_printf("COPRADIO:Looking for sample %s\n", name);
        const int s = snd_find_static_source(name);
        if (s < 0)
        {
            log_printf(missing_text, name, size);
            break;
        }
        table[i] = g_static_sounds[s].source;
        log_printf("COPRADIO:found sample %s\n", name);
    }
    return size;
}

void c_cop_radio::init()
{
    log_printf("COPRADIO: Init\n");
    const char* missing = "COPRADIO:didn't find sample %s max = %d\n";
    m_start_count = fill_table("START_PURSUIT_%d", m_start_samples, RADIO_START_SAMPLES, missing);
    m_response_count = fill_table("CSTAY_%d", m_response_samples, RADIO_RESPONSE_SAMPLES, missing);
    m_block_count = fill_table("BLOCK_%d", m_block_samples, RADIO_BLOCK_SAMPLES, missing);
    m_block_response_count =
        fill_table("CBLOK_%d", m_block_response_samples, RADIO_BLOCK_RESPONSE_SAMPLES, missing);
    m_mega_count = fill_table("MEGA_%d", m_mega_samples, RADIO_MEGA_SAMPLES,
                              "COPRADIO:didn't found sample %s max = %d\n");
    const int chunks = g_road.m_chunks.m_size;
    for (int i = 0; i < chunks; ++i)
    {
        // Only a chunk's first trigger is looked at. Chunks may share a location, since
        // load_location returns early for one it already has.
        const int id = g_chunks[g_road.m_chunks[i]].m_triggers[0];
        const int l = location_of_trigger(id);
        log_printf("COPRADIO:found trigger %d which is location %d\n", id, l);
        if (l < 0) continue;
        log_printf("COPRADIO:Creating sound\n");
        load_location(l);
    }
    // Location 0 applies until another location trigger is reported. If no sample was loaded for
    // it, a pursuit message ends after the car description.
    set_location(k_first_location_trigger);
    g_snd_engine.SetGroupVolume(g_snd_engine.ParseGroups("COPS"), skelet2d_get_police_volume());
    // The random numbers only set where each rotation begins; from there pick goes through the
    // table in order.
    m_start_index = first_pick(m_start_count);
    m_response_index = first_pick(m_response_count);
    m_block_index = first_pick(m_block_count);
    m_block_response_index = first_pick(m_block_response_count);
    m_mega_index = first_pick(m_mega_count);
}

void c_cop_radio::load_location(int location)
{
    if (location < 0 || location >= RADIO_LOCATIONS)
        fatal_error("%s:[%d]: Location (%d) out of range (%d)\n", SRC_FILE, __LINE__, location,
                    RADIO_LOCATIONS);
    // A source is made once per location, so repeated triggers add no second copy of the type.
    if (m_location_samples[location] != -1)
    {
        log_printf("COPRADIO: location allready loaded\n");
        return;
    }
    char name[32], wav[40];
    // Stage 3, location 4 gives the type CE3L4 and the file CE3L4.wav.
    std::snprintf(name, sizeof name, "CE%dL%d", g_etappe, location);
    std::snprintf(wav, sizeof wav, "CE%dL%d.wav", g_etappe, location);
    log_printf("COPRADIO:Loading location type %s and wav %s\n", name, wav);
    const CSndType& base = template_type("COPRADIO");
    log_printf("COPRADIO:Got default type\n");
    m_location_samples[location] = add_copied_type(base, name, wav, "COPRADIO:Adding new type\n");
    log_printf("COPRADIO:done with location %d\n", location);
}

void c_cop_radio::add_car_type(int car_type)
{
    char type_name[32];
    std::snprintf(type_name, sizeof type_name, "RACER_%d", car_type);
    // Held by value, unlike in load_location, because every pass of the loop below adds to the
    // list the template comes from.
    const CSndType base = template_type(type_name);
    const std::string& wav = base.m_Filename;
    log_printf("COPRADIO:original wav = %s\n", wav.c_str());
    // The eight descriptions share the stem before the '1' of the first one.
    const std::string::size_type at = wav.find('1');
    rceng_assert(at != std::string::npos && at < k_max_stem,
                 "%s (%d) illegal wav name for car (%s)\n", SRC_FILE, __LINE__, wav.c_str());
    // The cut is at the first '1' anywhere in the file name, so the stem itself must not contain
    // one. A name car1.wav gives the stem car and the files car1.wav to car8.wav.
    const std::string stem = wav.substr(0, at);
    log_printf("COPRADIO:index= %d\n", static_cast<int>(at));
    log_printf("COPRADIO:carname= %s\n", stem.c_str());
    m_car_count = RADIO_CAR_SAMPLES;
    for (int n = 0; n < RADIO_CAR_SAMPLES; ++n)
    {
        char name[32];
        // Type names count from 0 but wave files from 1: for car type 3, R30 plays the file ending
        // in 1.
        std::snprintf(name, sizeof name, "R%d%d", car_type, n);
        const std::string file = stem + std::to_string(n + 1) + ".wav";
        log_printf("COPRADIO: new typename= %s\n", name);
        log_printf("COPRADIO:new wavname= %s\n", file.c_str());
        m_car_samples[n] = add_copied_type(base, name, file, "COPRADIO:Adding new cartype\n");
        // A failed copy shortens the count, so pick rotates only over the slots filled so far.
        if (m_car_samples[n] == -1)
        {
            m_car_count = n;
            break;
        }
    }
    m_car_index = first_pick(m_car_count);
}

void c_cop_radio::set_location(int trigger_id)
{
    const int l = location_of_trigger(trigger_id);
    // Other triggers leave the location alone, so the message names the last one reported.
    if (l >= 0) m_player_location = l;
}

void c_cop_radio::post_event(int event, int object)
{
    // One event is held at a time. Events posted while a message is running are dropped, not
    // queued, until stop clears the pending one.
    if (m_pending_event == RADIO_NONE)
    {
        m_pending_event = event;
        m_event_object = object;
    }
    if (m_pending_event < RADIO_PURSUIT_START || m_pending_event > RADIO_MEGAPHONE) return;
    // A running message is never restarted, and its volumes are not lowered again.
    if (m_state != 0) return;
    m_state = k_start_state[m_pending_event];
    m_current_source = 0;
    duck_volumes();
}

// Everything but the radio is turned down by the same amount.
void c_cop_radio::duck_volumes()
{
    // The cut is in points of the setting, not a share of it: 80 becomes 50, and 20 stops at 0.
    const int e = std::max(0, skelet2d_get_sfx_volume() - k_duck);
    const int m = std::max(0, skelet2d_get_music_volume() - k_duck);
    // The complement selects every group except music and the police, so the radio itself keeps
    // its volume.
    g_snd_engine.SetGroupVolume(~g_snd_engine.ParseGroups("MUSIC|COPS"), e);
    g_snd_engine.SetGroupVolume(g_snd_engine.ParseGroups("MUSIC"), m);
}

int c_cop_radio::pick(int* table, int count, int& index, const char* empty_text)
{
    // The count is the divisor below and must not be zero.
    rceng_assert(count > 0, empty_text, SRC_FILE, __LINE__);
    // Steps on before reading, so the first sample played is the one after the random start. With
    // 5 slots, index 4 wraps to 0. An empty slot yields -1, on which each caller stops the
    // message.
    index = (index + 1) % count;
    return table[index];
}

void c_cop_radio::start_source(int s, int next_state)
{
    // The source number must be valid, so callers test for a negative one first. Remembering it
    // lets the waiting states ask whether it still plays.
    source(s)->Start(0);
    m_current_source = s;
    m_state = next_state;
}

void c_cop_radio::wait(int next_state)
{
    // Does not block: the state stays as it is while the sample plays, and the next update asks
    // again.
    if (!source(m_current_source)->IsPlaying()) m_state = next_state;
}

void c_cop_radio::stop()
{
    // Undoes duck_volumes from the current settings, so nothing has to be saved when the volumes
    // are lowered.
    snd_set_sfx_volume();
    snd_set_music_volume();
    m_state = 0;
    m_pending_event = RADIO_NONE;
}

void c_cop_radio::update()
{
    int s = -1;
    // A pursuit runs through 1 to 7 (start, car, location, response), a road block through 11 to
    // 13; both then go to 10, as do 8, 9 and 14 directly. State 10 waits for the last sample and
    // stops. Idle state 0 reaches the default and does nothing.
    switch (m_state)
    {
    case 1:
        log_printf("CRS_START_PURSUIT (num=%d)\n", m_start_count);
        s = pick(m_start_samples, m_start_count, m_start_index,
                 "%s (%d) No startpursuit samples found");
        log_printf("CRS_START_PURSUIT (index = %d)\n", s);
        s < 0 ? stop() : start_source(s, 2);
        break;
    case 2:
        wait(3);
        break;
    case 3:
        log_printf("CRS_START_CAR (num=%d)\n", m_car_count);
        s = pick(m_car_samples, m_car_count, m_car_index, "%s (%d) No car samples found");
        log_printf("CRS_START_CAR (index = %d)\n", s);
        s < 0 ? stop() : start_source(s, 4);
        break;
    case 4:
        wait(5);
        break;
    case 5:
        // Read directly instead of through pick, since the location decides the sample and there
        // is no rotation.
        s = m_location_samples[m_player_location];
        if (s < 0)
        {
            log_printf("%s[%d]: Illegal locationsample %d for playerlocation %d\n", SRC_FILE,
                       __LINE__, s, m_player_location);
            stop();
        }
        else
            start_source(s, 6);
        break;
    case 6:
        wait(7);
        break;
    case 7:
        log_printf("CRS_RESPONSE (num=%d)\n", m_response_count);
        s = pick(m_response_samples, m_response_count, m_response_index,
                 "%s (%d) No resonsepursuit samples found");
        if (s < 0)
        {
            log_printf("%s[%d]: Illegal Response pursuit sample %d\n", SRC_FILE, __LINE__, s);
            stop();
        }
        else
            start_source(s, 10);
        break;
    case 8:
        // The called function picks the sound and returns its source, so only the wait in state 10
        // remains. A negative result ends the message at once.
        m_current_source = ev_cops_play_quit_chase(m_event_object);
        // The cast to void gives both branches the same type, as stop returns nothing.
        m_current_source < 0 ? stop() : void(m_state = 10);
        break;
    case 9:
        m_current_source = ev_cops_play_arrest();
        m_current_source < 0 ? stop() : void(m_state = 10);
        break;
    case 10:
        if (!source(m_current_source)->IsPlaying()) stop();
        break;
    case 11:
        s = pick(m_block_samples, m_block_count, m_block_index, "%s (%d) No block samples found");
        log_printf("CRS_START_BLOCK (index = %d)\n", s);
        s < 0 ? stop() : start_source(s, 12);
        break;
    case 12:
        wait(13);
        break;
    case 13:
        log_printf("CRS_BLOCK_RESPONSE (num=%d)\n", m_block_response_count);
        s = pick(m_block_response_samples, m_block_response_count, m_block_response_index,
                 "%s (%d) No block resonsepursuit samples found");
        if (s < 0)
        {
            log_printf("%s[%d]: Illegal Block Response pursuit sample %d\n", SRC_FILE, __LINE__, s);
            stop();
        }
        else
            start_source(s, 10);
        break;
    case 14:
        update_megaphone();
        break;
    default:
        break;
    }
}

// The megaphone sounds from the police car that chases the player, when one
// does; the sequence then waits for that same source.
void c_cop_radio::update_megaphone()
{
    const int s = pick(m_mega_samples, m_mega_count, m_mega_index, "%s (%d) No mega samples found");
    log_printf("CRS_START_MEGA (index = %d)\n", s);
    if (s < 0)
    {
        stop();
        return;
    }
    // Without a player object there is no chase to look up, and the sample starts on its own
    // source below.
    const int chaser = g_player_object >= 0 ? ai_cops_find_chaser(g_player_object) : -1;
    if (chaser >= 0)
        snd_update_object_sound(chaser, s, 0);
    else
        source(s)->Start(0);
    // Set by hand because start_source would start the sample itself, bypassing the chasing car.
    // State 10 needs it to know which source to wait for.
    m_current_source = s;
    m_state = 10;
}
