/*
 * Reads sample groups and sound types from the settings file and owns them, with the sources,
 * until shutdown. Init sizes the two lists and opens sound output, ReadSettings then fills in the
 * groups and types, and Exit empties the lists and closes output. Sources are added through
 * m_Sources and read the listener and master volume back from the engine while they play. A group
 * is one bit of an int mask, which ties the types in the file to SetGroupVolume.
 */
#include "sound_lib/csndeng.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/sound.h"
#include "sound_lib/misc.h"

#include <cstdio>
#include <cstring>

namespace
{
int g_engine_count = 0;
constexpr int k_string_size = 256; // 255 characters and the terminator
constexpr int k_type_fields = 7;
const char* const k_groups_section = "SndGroups";
const char* const k_types_section = "SndTypes";

// Entries are keyed by their bare index, starting at "0". The callers' 16 bytes hold any 32-bit
// int with its sign and terminator.
void key_name(char* out, int i)
{
    std::snprintf(out, 16, "%d", i);
}
} // namespace

CSndEngine::CSndEngine()
{
    AssertMsg(g_engine_count == 0,
              "%s (%d) Can't create multiple instances of sound engine object!", SRC_FILE,
              __LINE__);
    ++g_engine_count;
}

CSndEngine::~CSndEngine()
{
    log_printf("-===Exitting CSndEngine ===-\n");
    Exit();
    --g_engine_count;
    log_printf("-===CSndEngine Exit done===-\n");
}

// A non-zero skip leaves sound output closed and still returns true; otherwise the result tells
// whether output opened. Running it again empties both lists first.
bool CSndEngine::Init(int sources, int types, int slots, int skip)
{
    log_printf("-===Initting CSndEngine version %.2f (%s)===-\n", 1.13, "Sep  1 1999");
    AssertMsg(sources >= 0, "%s (%d) Trying to set an illegal number of sound sources: %d!\n",
              SRC_FILE, __LINE__, sources);
    m_Sources.Init(this, sources);
    m_Types.Init(types);
    if (skip) return true;
    return init_xvga_sound(slots) != 0;
}

void CSndEngine::Exit()
{
    // Sources go first: the destructor of one that is still playing releases its slot, so sound
    // output must not be closed yet.
    m_Sources.DeleteAll();
    m_Types.DeleteAll();
    exit_xvga_sound();
}

void CSndEngine::ReadSettings(const char* ini_name)
{
    set_ini_filename(ini_name);
    // Groups come before types, because ReadType turns group names into bits by searching the
    // names read here.
    ReadGroups();
    ReadTypes();
}

void CSndEngine::ReadGroups()
{
    m_GroupCount = 0;
    const int count = read_ini_value_setting(k_groups_section, "count");
    // Group i becomes bit 1 << i, so 31 groups take bits 0 to 30 and a mask never turns negative.
    CheckRange(count, 0, SND_MAX_GROUPS, SRC_FILE, __LINE__);
    for (int i = 0; i < count; ++i)
    {
        char key[16], name[k_string_size];
        key_name(key, i);
        read_ini_string_setting(k_groups_section, key, name, k_string_size - 1);
        AssertMsg(name[0] != 0, "%s(%d) Can't find sound type %d", SRC_FILE, __LINE__, i);
        m_GroupNames[i] = name;
        ++m_GroupCount;
    }
}

CSndType CSndEngine::ReadType(int index, const char* line)
{
    // Splits the line into fields. The getters below take only a field number, so this call has to
    // come before them.
    const int fields = get_ini_arguments_online(line);
    AssertMsg(fields == k_type_fields,
              "%s (%d) Incorrect number of arguments found for sample type %dArgs=%d, Correct nr. "
              "of args:%d",
              SRC_FILE, __LINE__, index, fields, k_type_fields);
    CSndType t;
    char text[k_string_size];
    get_ini_argument_string(0, text, k_string_size - 1);
    t.m_Name = text;
    get_ini_argument_string(1, text, k_string_size - 1);
    t.m_Filename = text;
    t.m_Preload = get_ini_argument_value(2);
    t.m_LocalVolume = get_ini_argument_value(3);
    CheckRange(t.m_LocalVolume, 0, 100, SRC_FILE, __LINE__);
    t.m_Range = get_ini_argument_value(4);
    CheckRange(t.m_Range, 0, 4000, SRC_FILE, __LINE__);
    t.m_DopplerAmount = get_ini_argument_value(5);
    CheckRange(t.m_DopplerAmount, 0, 100, SRC_FILE, __LINE__);
    get_ini_argument_string(6, text, k_string_size - 1);
    t.m_GroupMask = ParseGroups(text);
    return t;
}

void CSndEngine::ReadTypes()
{
    const int count = read_ini_value_setting(k_types_section, "count");
    for (int i = 0; i < count; ++i)
    {
        char key[16], line[k_string_size];
        key_name(key, i);
        read_ini_string_setting(k_types_section, key, line, k_string_size - 1);
        AssertMsg(line[0] != 0, "%s(%d) Can't find sound type %d settings", SRC_FILE, __LINE__, i);
        m_Types.Add(ReadType(i, line));
    }
}

int CSndEngine::GetGroupBit(const char* name)
{
    // Case matters here, unlike in the search for a type by name. Of two equal names the first
    // wins, and 0 can mean "none" because no group has an empty bit.
    for (int i = 0; i < m_GroupCount; ++i)
        if (m_GroupNames[i] == name) return 1 << i;
    return 0;
}

int CSndEngine::ParseGroups(const char* text)
{
    // With A as group 0 and C as group 2, "A|C" gives 1 | 4 = 5. An empty text gives 0, and a bar
    // at the very end is accepted because the loop then meets the terminator. Spaces count as part
    // of a name, and two bars in a row make an empty name, which is fatal.
    int mask = 0;
    const char* p = text;
    while (*p)
    {
        const char* bar = std::strchr(p, '|');
        const std::size_t len = bar ? static_cast<std::size_t>(bar - p) : std::strlen(p);
        char part[k_string_size];
        std::snprintf(part, sizeof part, "%.*s",
                      static_cast<int>(len < sizeof part ? len : sizeof part - 1), p);
        const int bit = GetGroupBit(part);
        if (bit == 0)
        {
            // Logs the groups read so far, so the log shows what the failed name was compared
            // with.
            Dump();
            fatal_error("%s (%d) Sample group %s not found while parsing sample groups.", SRC_FILE,
                        __LINE__, part);
        }
        mask |= bit;
        if (!bar) break;
        p = bar + 1;
    }
    return mask;
}

int CSndEngine::SetGroupVolume(int mask, int volume)
{
    // After Exit the sources are gone: there is nothing to set.
    if (!m_Sources.m_Items) return 0;
    for (int i = 0; i < m_Sources.m_Count; ++i)
    {
        CSndSource* s = m_Sources.m_Items[i];
        // One shared bit is enough: a type with mask 5 is reached by mask 4.
        if (!(s->m_Type.m_GroupMask & mask)) continue;
        CheckRange(volume, 0, 100, SRC_FILE, __LINE__);
        s->m_PremasterVolume = volume;
        // Setting the unchanged volume again passes the new premaster volume on to a sound that is
        // already playing.
        s->SetVolume(s->m_Volume);
    }
    return m_Sources.m_Count;
}

void CSndEngine::SetListener(const float matrix[16], const float velocity[3])
{
    std::memcpy(m_ListenerMatrix, matrix, sizeof m_ListenerMatrix);
    std::memcpy(m_ListenerVelocity, velocity, sizeof m_ListenerVelocity);
}

void CSndEngine::GetListener(float matrix[16], float velocity[3]) const
{
    std::memcpy(matrix, m_ListenerMatrix, sizeof m_ListenerMatrix);
    std::memcpy(velocity, m_ListenerVelocity, sizeof m_ListenerVelocity);
}

void CSndEngine::Dump()
{
    log_printf("=================================\n");
    log_printf("=== Dump of object CSndEngine ===\n");
    log_printf("=================================\n");
    log_printf("Master volume: %d\n", m_MasterVolume);
    log_printf("Listener position: %f, %f, %f\n", m_ListenerMatrix[12], m_ListenerMatrix[13],
               m_ListenerMatrix[14]);
    log_printf("Listener velocity: %f, %f, %f\n", m_ListenerVelocity[0], m_ListenerVelocity[1],
               m_ListenerVelocity[2]);
    log_printf("Number of sample groups read: %d\n", m_GroupCount);
    for (int i = 0; i < m_GroupCount; ++i)
        log_printf("Group %d : %s\n", i, m_GroupNames[i].c_str());
    log_printf("Number of sound types: %d\n", m_Types.m_Count);
    // The type list keeps its count after Exit, so the pointer decides whether there are entries
    // to print.
    for (int i = 0; m_Types.m_Items && i < m_Types.m_Count; ++i)
    {
        m_Types.m_Items[i].Dump();
        log_printf("======================Type:%2d======================\n", i);
    }
    log_printf("======================================================\n");
    log_printf("Number of sound sources: %d\n", m_Sources.m_Count);
    for (int i = 0; m_Sources.m_Items && i < m_Sources.m_Count; ++i)
    {
        log_printf("======================Source:%2d======================\n", i);
        m_Sources.m_Items[i]->Dump();
    }
}
