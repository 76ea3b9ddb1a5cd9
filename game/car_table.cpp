/*
 * Reads a table of floats from a file and checks its records against one rule per field. Reading
 * and checking are separate steps: car_table_read reports failure by a code, while car_table_check
 * ends the program at the first refused value.
 */
#include "game/car_table.h"
#include "libraries/dxdraw/fileio.h"
#include "libraries/dxdraw/msg.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Builds the number from its bytes by shifts, so the host's byte order does not matter: 00 00 80
// 3F gives 0x3F800000, which is 1.0.
float le_float(const unsigned char* b)
{
    const std::uint32_t u =
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
} // namespace

int car_table_read(const char* file_name, float* out, int count)
{
    std::FILE* f = rc_fopen(file_name);
    if (!f) return CAR_TABLE_MISSING;
    const std::size_t bytes = static_cast<std::size_t>(count) * 4;
    std::vector<unsigned char> buffer(bytes);
    const std::size_t got = std::fread(buffer.data(), 1, bytes, f);
    rc_fclose(f);
    // Nothing is written to out before this test, so a failed read leaves the caller's table as it
    // was. A longer file passes and its tail is ignored.
    if (got != bytes) return CAR_TABLE_SHORT;
    for (int i = 0; i < count; ++i)
        out[i] = le_float(&buffer[static_cast<std::size_t>(i) * 4]);
    return CAR_TABLE_OK;
}

bool car_table_value_ok(const t_table_rule& rule, float value)
{
    // Written so that NaN fails it too.
    return !rule.m_read || (value >= rule.m_least && value <= k_table_most);
}

std::string car_table_allowed(const t_table_rule& rule)
{
    // Matches car_table_value_ok, which accepts whatever an unread field holds.
    if (!rule.m_read) return "anything";
    char text[48];
    std::snprintf(text, sizeof text, "%g to %g", static_cast<double>(rule.m_least),
                  static_cast<double>(k_table_most));
    return text;
}

int car_table_find_bad(const float* record, int fields, const t_table_rule* rules)
{
    for (int f = 0; f < fields; ++f)
        if (!car_table_value_ok(rules[f], record[f])) return f;
    return -1;
}

void car_table_check(const char* file_name, const float* table, int fields,
                     const t_table_rule* rules, int first, int count)
{
    for (int r = first; r < first + count; ++r)
    {
        // Records lie end to end: with 15 fields, record 2 begins at float 30.
        const float* record = table + static_cast<std::size_t>(r) * fields;
        const int f = car_table_find_bad(record, fields, rules);
        if (f < 0) continue;
        fatal_error("(init_player_car) %s(%d) : Bad number %g in record %d, field %d of file %s "
                    "(allowed %s)",
                    SRC_FILE, __LINE__, static_cast<double>(record[f]), r, f, file_name,
                    car_table_allowed(rules[f]).c_str());
    }
}
