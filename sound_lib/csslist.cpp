/*
 * Holds the sources as pointers in an array of fixed capacity and owns them. Init must run before
 * the first Add, as it allocates the array and attaches the engine, whose type list serves
 * AddByName and AddByIndex. Both end in Add, which makes the source with its own copy of the type.
 */
#include "sound_lib/csslist.h"
#include "sound_lib/csndeng.h"
#include "sound_lib/misc.h"

#include <new>

CSndSourceList::~CSndSourceList()
{
    DeleteAll();
}

void CSndSourceList::Init(CSndEngine* engine, int capacity)
{
    DeleteAll();
    m_Capacity = capacity;
    m_Count = 0;
    // The trailing parentheses set every pointer to null. Capacity 0 still yields a non-null
    // array, so only a negative capacity or a failed allocation trips the assertion.
    m_Items = capacity >= 0 ? new (std::nothrow) CSndSource*[static_cast<std::size_t>(capacity)]()
                            : nullptr;
    AssertMsg(
        m_Items != nullptr,
        "%s (%d) Couldn't allocate sound sources!\nNumber of sound sources trying to allocate: %d",
        SRC_FILE, __LINE__, capacity);
    m_pEngine = engine;
}

int CSndSourceList::Add(const CSndType& type)
{
    AssertMsg(m_Items != nullptr, "%s (%d) Sound sources not allocated yet!\n", SRC_FILE, __LINE__);
    AssertMsg(m_Count >= 0 && m_Count < m_Capacity,
              "%s (%d) Illegal index number of sound sources!\nIndex:%d", SRC_FILE, __LINE__,
              m_Count);
    AssertMsg(m_pEngine != nullptr,
              "%s (%d) Sound source list not initted. Missing sound engine attachment!", SRC_FILE,
              __LINE__);
    CSndSource* s = new (std::nothrow) CSndSource(m_pEngine, type, m_Count);
    AssertMsg(s != nullptr, "%s (%d) Couldn't allocate sound source %d!", SRC_FILE, __LINE__,
              m_Count);
    // The array never grows or moves its sources, so a pointer from Get holds until DeleteAll or
    // the next Init.
    m_Items[m_Count] = s;
    return m_Count++;
}

int CSndSourceList::AddByName(const char* name)
{
    AssertMsg(m_pEngine != nullptr,
              "%s (%d) Sound source list not initted. Missing sound engine attachment!", SRC_FILE,
              __LINE__);
    return Add(*m_pEngine->m_Types.Find(name));
}

int CSndSourceList::AddByIndex(int type_index)
{
    AssertMsg(m_pEngine != nullptr,
              "%s (%d) Sound source list not initted. Missing sound engine attachment!", SRC_FILE,
              __LINE__);
    return Add(*m_pEngine->m_Types.Get(type_index));
}

CSndSource* CSndSourceList::Get(int index)
{
    AssertMsg(m_Items != nullptr, "%s (%d) Sound sources not allocated yet!\n", SRC_FILE, __LINE__);
    // In an empty list the range is 0..-1, which no index meets.
    CheckRange(index, 0, m_Count - 1, SRC_FILE, __LINE__);
    return m_Items[index];
}

void CSndSourceList::DeleteAll()
{
    // A second call finds the null pointer and returns, so the destructor can follow an explicit
    // Exit.
    if (!m_Items) return;
    for (int i = 0; i < m_Count; ++i)
    {
        AssertMsg(m_Items[i] != nullptr,
                  "%s (%d) Trying to delete a NULL pointer!\n Sound source%d", SRC_FILE, __LINE__,
                  i);
        delete m_Items[i];
    }
    delete[] m_Items;
    m_Items = nullptr;
    // No count of sources that are gone: a caller that checks an index
    // against it must not reach a deleted one.
    m_Count = 0;
}
