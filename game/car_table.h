// The drive tables "PHYS%d.DAT" and "CARS%d.DAT": 20 records of raw
// little-endian floats each, read whole.
#pragma once

constexpr int DRIVE_TABLE_RECORDS = 20;

enum
{
    CAR_TABLE_OK = 0,
    CAR_TABLE_MISSING = 1, // the file cannot be opened
    CAR_TABLE_SHORT = 2,   // it holds fewer than the whole table
};

// Reads `count` floats from the start of the file (archive member or loose file).
int car_table_read(const char* file_name, float* out, int count);

// The values one field of a record may take; a field the race never reads
// is not checked.
struct t_table_range
{
    float m_low, m_high;
    bool m_checked = true;
};

// The first value of a table of `records` x `fields` floats that is not a
// finite number within its field's range: its index, or -1 when all are.
int car_table_find_bad(const float* values, int records, int fields, const t_table_range* ranges);
