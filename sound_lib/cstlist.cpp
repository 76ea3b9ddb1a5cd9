/*
 * Stores the sound types by value in one array, allocated by Init and filled in order by Add. Get
 * and Find hand out pointers into that array, so they hold only until DeleteAll or the next Init.
 * Sources work from their own copies and outlast it.
 */
#include "libraries/dxdraw/fileio.h"
#include "sound_lib/csndtype.h"
#include "sound_lib/misc.h"
#include "platform/core/files.h"

#include <cctype>
#include <new>

void CSndType::Dump() const
{
    log_printf("===== Dump of object CSndType =====");
    log_printf("Name: %s\n", m_Name.c_str());
    log_printf("Filename: %s\n", m_Filename.c_str());
    log_printf("Local volume: %d\n", m_LocalVolume);
    log_printf("Group: %d\n", m_GroupMask);
    log_printf("Preload: %d\n", m_Preload);
    log_printf("Range: %d\n", m_Range);
    log_printf("Doppler amount: %d\n", m_DopplerAmount);
}

CSndTypeList::~CSndTypeList()
{
    DeleteAll();
}

void CSndTypeList::Init(int capacity)
{
    DeleteAll();
    m_Capacity = capacity;
    m_Count = 0; // a second start reads the settings afresh
    // Entries start as default types. Capacity 0 gives an empty but allocated list, while a
    // negative one gives null and asserts.
    m_Items =
        capacity >= 0 ? new (std::nothrow) CSndType[static_cast<std::size_t>(capacity)] : nullptr;
    AssertMsg(
        m_Items != nullptr,
        "%s (%d) Couldn't allocate sound types!\nNumber of sound types trying to allocate: %d",
        SRC_FILE, __LINE__, capacity);
}

void CSndTypeList::Add(const CSndType& type)
{
    AssertMsg(
        m_Items != nullptr,
        "%s (%d) Sound types not allocated yet!\nUse CSndEngine::Init() before adding sound types",
        SRC_FILE, __LINE__);
    // The next free index must lie below the capacity; the array does not grow.
    CheckRange(m_Count, 0, m_Capacity - 1, SRC_FILE, __LINE__);
    // A missing sample file shows up while settings are read, not at the first play.
    AssertMsg(rc_file_exists(type.m_Filename.c_str()),
              "%s (%d) Can't find filename %s while trying to add sound type!", SRC_FILE, __LINE__,
              type.m_Filename.c_str());
    m_Items[m_Count] = type;
    ++m_Count;
}

CSndType* CSndTypeList::Get(int index)
{
    AssertMsg(m_Items != nullptr, "%s (%d) Sound types not allocated yet!", SRC_FILE, __LINE__);
    CheckRange(index, 0, m_Count - 1, SRC_FILE, __LINE__);
    return &m_Items[index];
}

CSndType* CSndTypeList::Find(const char* name)
{
    AssertMsg(m_Items != nullptr, "%s (%d) Sound types not allocated yet!", SRC_FILE, __LINE__);
    // Searches in the order the types were added, so of two names that differ only in case the
    // earlier one is found.
    for (int i = 0; i < m_Count; ++i)
        if (plat::equal_nocase(m_Items[i].m_Name, name)) return &m_Items[i];
    AssertMsg(0, "%s (%d) Sound type %s not found!", SRC_FILE, __LINE__, name);
    return nullptr;
}

void CSndTypeList::DeleteAll()
{
    if (!m_Items) return;
    delete[] m_Items;
    // Null marks the list as unallocated: Add, Get and Find assert on it, and a repeated DeleteAll
    // returns at once.
    m_Items = nullptr;
}
