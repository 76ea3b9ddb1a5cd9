// The guarded fixed-capacity table. Every long-lived collection of records
// lives in one; records are addressed by slot index (-1 means none). Every
// failed check ends the program with a message naming the table, its element
// type, the index and the source file and line of the check.
//
// A table may be a global whose constructor runs during static
// initialisation: it only logs (the log uses constant-initialised state).
#pragma once
#include "libraries/dxdraw/msg.h"

#include <cstdint>
#include <cstring>
#include <new>

template <class T> class T_ARRAY
{
  public:
    T* m_data = nullptr;             // element storage; null while there is none
    std::int32_t m_size = 0;         // capacity in elements
    std::int32_t m_search_start = 0; // where the next free-slot search begins
    std::int32_t m_state = 0;        // 0 no storage, 1 storage allocated
    unsigned char* m_used = nullptr; // one flag per slot: 1 in use, 0 free
    char m_name[25];                 // variable name
    char m_type_name[25];            // element type name

    T_ARRAY(const char* name, const char* type_name)
    {
        copy_names(name, type_name);
        log_printf("T_ARRAY : init  %-16.16s %-16.16s[%d] (no alloc)\n", m_type_name, m_name, 0);
    }
    T_ARRAY(const char* name, const char* type_name, int size)
    {
        copy_names(name, type_name);
        alloc(size);
    }
    ~T_ARRAY() { delete_array(); }
    T_ARRAY(const T_ARRAY&) = delete;
    T_ARRAY& operator=(const T_ARRAY&) = delete;

    // Gives the table storage for `size` elements, all slots free. Storage it
    // already has is released first; a size of 0 gives storage without slots.
    void alloc(int size)
    {
        if (m_state != 0) delete_array();
        if (size < 0)
            fatal_error(" %s(%d) : T_ARRAY(construction) illegal array size %s %s[0..%d]\n",
                        SRC_FILE, __LINE__, m_type_name, m_name, size);
        m_data = new (std::nothrow) T[size];
        m_used = new (std::nothrow) unsigned char[size];
        if (!m_data || !m_used)
            fatal_error(" %s(%d) : T_ARRAY(construction) out of memory %s %s[0..%d]\n", SRC_FILE,
                        __LINE__, m_type_name, m_name, size);
        m_size = size;
        m_search_start = 0;
        log_printf("T_ARRAY : alloc %-16.16s %-16.16s[%d] ok\n", m_type_name, m_name, size);
        m_state = 1;
        std::memset(m_used, 0, static_cast<std::size_t>(size));
    }

    // Releases the storage (destroying the elements; pointed-to objects of a
    // table of pointers are not touched).
    void delete_array()
    {
        if (m_state == 1)
        {
            log_printf("T_ARRAY : deleting %-16.16s %-16.16s[%d]\n", m_type_name, m_name, m_size);
            delete[] m_data;
            m_data = nullptr;
        }
        if (m_state != 0)
        {
            delete[] m_used;
            m_used = nullptr;
            m_state = 0;
        }
        // No storage, no slots: get_used, which does not look at the state,
        // must not reach the released flags.
        m_size = 0;
        m_search_start = 0;
        log_printf("  - done deleting T_ARRAY\n");
    }

    // Next fit: the first free slot from the search start on, wrapping to 0.
    // The record is not touched: the caller fills it.
    int get_new()
    {
        if (m_state == 0)
            fatal_error(" %s(%d) : T_ARRAY::get_new %s[%d] of type %s not initialized\n", SRC_FILE,
                        __LINE__, m_name, m_size, m_type_name);
        for (int n = 0; n < m_size; ++n)
        {
            int i = m_search_start + n;
            if (i >= m_size) i -= m_size;
            if (m_used[i] == 0)
            {
                m_used[i] = 1;
                m_search_start = i;
                return i;
            }
        }
        fatal_error(" %s(%d) : T_ARRAY::new array %s[0..%d] of type %s : not enough elements\n",
                    SRC_FILE, __LINE__, m_name, m_size, m_type_name);
    }

    void free(int index)
    {
        if (m_state == 0)
            fatal_error(" %s(%d) : T_ARRAY::free %s[%d] of type %s not initialized\n", SRC_FILE,
                        __LINE__, m_name, m_size, m_type_name);
        if (index < 0 || index >= m_size)
            fatal_error(" %s(%d) : T_ARRAY::free illegal index %d, array %s[%d] of type %s\n",
                        SRC_FILE, __LINE__, index, m_name, m_size, m_type_name);
        m_used[index] = 0;
    }

    void free_all()
    {
        if (m_state == 0)
            fatal_error(" %s(%d) : T_ARRAY::free_all %s[%d] of type %s not initialized\n", SRC_FILE,
                        __LINE__, m_name, m_size, m_type_name);
        std::memset(m_used, 0, static_cast<std::size_t>(m_size));
        m_search_start = 0;
    }

    int get_used(int index) const
    {
        if (index < 0 || index >= m_size)
            fatal_error(" %s(%d) : T_ARRAY::get_used : illegal index %d, array %s[%d] of type %s\n",
                        SRC_FILE, __LINE__, index, m_name, m_size, m_type_name);
        return m_used[index];
    }

    // The messages name the caller's file and line.
    T* get_data(int index, const char* file, int line)
    {
        if (m_state == 0)
            fatal_error(" %s(%d) : T_ARRAY::get_data %s[%d] of type %s not initialized\n", file,
                        line, m_name, m_size, m_type_name);
        check_slot(index, file, line);
        return &m_data[index];
    }

    T& operator[](int index)
    {
        if (m_state == 0)
            fatal_error(" %s(%d) : T_ARRAY::[] %s[%d] of type %s not initialized\n", SRC_FILE,
                        __LINE__, m_name, m_size, m_type_name);
        check_slot(index, SRC_FILE, __LINE__);
        return m_data[index];
    }

  private:
    void copy_names(const char* name, const char* type_name)
    {
        copy_name(m_name, name);
        copy_name(m_type_name, type_name);
    }

    // At most 24 characters, so that the messages always find a terminator.
    static void copy_name(char (&field)[25], const char* text)
    {
        std::size_t n = 0;
        for (; n < sizeof field - 1 && text[n] != 0; ++n)
            field[n] = text[n];
        std::memset(field + n, 0, sizeof field - n);
    }

    void check_slot(int index, const char* file, int line) const
    {
        if (index < 0 || index >= m_size)
            fatal_error(" %s(%d) : out of boundaries %s[%d] while definition is [0..%d]\n", file,
                        line, m_name, index, m_size);
        if (m_used[index] == 0)
            fatal_error(" %s(%d) : array element not registered %s[%d]\n", file, line, m_name,
                        index);
    }
};
