// The drive tables "PHYS%d.DAT" and "CARS%d.DAT": 20 records of raw
// little-endian floats each, read whole.
#pragma once

#include <string>

constexpr int DRIVE_TABLE_RECORDS = 20;

enum
{
    CAR_TABLE_OK = 0,
    CAR_TABLE_MISSING = 1, // the file cannot be opened
    CAR_TABLE_SHORT = 2,   // it holds fewer than the whole table
};

// Reads `count` floats from the start of the file (archive member or loose file).
int car_table_read(const char* file_name, float* out, int count);

// What a race can take in one field of a record. NaN passes every
// comparison, and an infinity spreads through the motion into the
// conversions to int; so does a product beyond the float range (a weight of
// 1e38 times its share and g) and a divisor of 0 or close to it. Any other
// number is the tuner's choice: the tuning screens have no limits, and the
// race drives whatever car they make.
constexpr float k_table_most = 1.0e6f; // far beyond any car, and its products stay finite

struct t_table_rule
{
    bool m_read = true;            // false: kept in the file, never read in a race
    float m_least = -k_table_most; // the least value; a divisor's lies above 0
};

bool car_table_value_ok(const t_table_rule& rule, float value);
// What the rule allows, as the messages say it: "-1e+06 to 1e+06".
std::string car_table_allowed(const t_table_rule& rule);
// The first field of one record that its rule refuses; -1 when none is.
int car_table_find_bad(const float* record, int fields, const t_table_rule* rules);
// Stops the program, naming the file, record, field and what is allowed,
// at the first refused value of records `first` to `first + count - 1` of
// a table of `fields` floats a record.
void car_table_check(const char* file_name, const float* table, int fields,
                     const t_table_rule* rules, int first, int count);
