#include "libraries/dx3d/str.h"

#include "libraries/dxdraw/msg.h"

#include <cstring>
#include <new>

c_string& c_string::assign(const char* text)
{
    if (m_status != 0 && m_status != 1)
        fatal_error(" %s(%d) : unknown string status\n", SRC_FILE, __LINE__);
    const std::size_t n = std::strlen(text) + 1;
    // The new buffer is filled before the old one goes, so that a holder can
    // be given (a part of) its own text.
    char* buffer = new (std::nothrow) char[n]();
    if (!buffer)
        fatal_error(" %s(%d) : out of memory for a string of %d bytes\n", SRC_FILE, __LINE__,
                    static_cast<int>(n));
    std::memcpy(buffer, text, n);
    free();
    m_text = buffer;
    m_size = static_cast<std::int32_t>(n);
    m_status = 1;
    return *this;
}

void c_string::free()
{
    if (m_status != 1) return;
    delete[] m_text;
    m_text = nullptr;
    m_status = 0;
    m_size = 0;
}

const char* c_string::get_text() const
{
    if (m_status == 0) fatal_error(" %s(%d) : string is not initialised\n", SRC_FILE, __LINE__);
    return m_text;
}
