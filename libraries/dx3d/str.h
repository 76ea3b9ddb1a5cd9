// The 3D library's owned text buffer (names of textures, meshes, drivers).
#pragma once
#include <cstdint>

class c_string
{
  public:
    char* m_text = nullptr;    // owned buffer, null when empty
    std::int32_t m_status = 0; // 0 empty, 1 owns a text; anything else is corrupt
    std::int32_t m_size = 0;   // bytes in the buffer, terminator included

    c_string() = default;
    ~c_string() { free(); }
    c_string(const c_string&) = delete;
    c_string& operator=(const c_string&) = delete;

    // Replaces the text by a copy of `text` in a fresh buffer of its length
    // plus one. `text` may point into the old buffer.
    c_string& assign(const char* text);
    c_string& operator=(const char* text) { return assign(text); }
    void free();

    // The text; reading an empty holder is fatal.
    const char* get_text() const;
};
