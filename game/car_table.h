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
