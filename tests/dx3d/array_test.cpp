#include "libraries/dx3d/array.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// A record with a constructor: the table must construct and destroy it.
struct t_counted
{
    static int alive;
    int value = 42;
    t_counted() { ++alive; }
    ~t_counted() { --alive; }
};
int t_counted::alive = 0;

// Tables are globals constructed before main: this one must not need the log
// or anything else to be set up first.
T_ARRAY<int> g_static_table("g_static_table", "int");
} // namespace

TEST(TArray, GetNewIsNextFit)
{
    struct Step
    {
        char op; // 'n' get_new (expect), 'f' free (index)
        int value;
    };
    struct Case
    {
        const char* what;
        int size;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a freed slot is found again after wrapping",
         3,
         {{'n', 0}, {'n', 1}, {'n', 2}, {'f', 0}, {'n', 0}}},
        {"the search starts at the last slot taken",
         4,
         {{'n', 0}, {'n', 1}, {'f', 0}, {'n', 2}, {'n', 3}, {'n', 0}}},
        {"freeing a free slot changes nothing", 2, {{'n', 0}, {'f', 1}, {'f', 1}, {'n', 1}}},
        {"a freed slot at the search start is taken at once",
         3,
         {{'n', 0}, {'n', 1}, {'f', 1}, {'n', 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        T_ARRAY<int> t("t", "int", c.size);
        for (const Step& s : c.steps)
        {
            if (s.op == 'n')
                EXPECT_EQ(t.get_new(), s.value);
            else
                t.free(s.value);
        }
    }
}

TEST(TArray, FreeAllAndUsedFlags)
{
    T_ARRAY<int> t("t", "int", 3);
    t.get_new();
    t.get_new();
    EXPECT_EQ(t.get_used(1), 1);
    EXPECT_EQ(t.get_used(2), 0);
    t.free_all();
    EXPECT_EQ(t.get_used(1), 0);
    EXPECT_EQ(t.get_new(), 0);
}

TEST(TArray, SlotsKeepTheirRecordsAndStorageIsConstructed)
{
    {
        T_ARRAY<t_counted> t("t", "t_counted", 3);
        EXPECT_EQ(t_counted::alive, 3);
        int i = t.get_new();
        t[i].value = 7;
        EXPECT_EQ(t.get_new(), i + 1);
        t.free(i);
        t.free_all();
        EXPECT_EQ(t.get_new(), i);
        EXPECT_EQ(t.get_data(i, "x.cpp", 1)->value, 7); // not cleared by free or get_new
        t.alloc(2); // a second alloc releases the old storage first
        EXPECT_EQ(t_counted::alive, 2);
        EXPECT_EQ(t.get_used(0), 0);
    }
    EXPECT_EQ(t_counted::alive, 0);
}

TEST(TArray, NamesAreCutTo24Characters)
{
    T_ARRAY<int> t("a_name_longer_than_twenty_five", "int");
    EXPECT_STREQ(t.m_name, "a_name_longer_than_twent");
    EXPECT_EQ(t.m_state, 0);
    EXPECT_EQ(g_static_table.m_state, 0);
    EXPECT_STREQ(g_static_table.m_name, "g_static_table");
}

TEST(TArray, LogsConstructionAllocationAndDeletion)
{
    set_log_output(1, 1);
    testing::internal::CaptureStderr();
    {
        T_ARRAY<float> t("g_elapsed_buffer", "float");
        t.alloc(4);
    }
    std::string log = testing::internal::GetCapturedStderr();
    set_log_output(0, 0);
    EXPECT_EQ(log, "T_ARRAY : init  float            g_elapsed_buffer[0] (no alloc)\n"
                   "T_ARRAY : alloc float            g_elapsed_buffer[4] ok\n"
                   "T_ARRAY : deleting float            g_elapsed_buffer[4]\n"
                   "  - done deleting T_ARRAY\n");
}

TEST(TArrayDeath, EveryFailedCheckIsFatal)
{
    struct Case
    {
        const char* what;
        std::function<void()> run;
        const char* message;
    };
    const Case cases[] = {
        {"negative size", [] { T_ARRAY<int> t("g_t", "int", -2); },
         R"(T_ARRAY\(construction\) illegal array size int g_t\[0\.\.-2\])"},
        {"get_new before alloc",
         []
         {
             T_ARRAY<int> t("g_t", "int");
             t.get_new();
         },
         R"(T_ARRAY::get_new g_t\[0\] of type int not initialized)"},
        {"get_new on capacity 0",
         []
         {
             T_ARRAY<int> t("g_t", "int", 0);
             t.get_new();
         },
         R"(T_ARRAY::new array g_t\[0\.\.0\] of type int : not enough elements)"},
        {"get_new on a full table",
         []
         {
             T_ARRAY<int> t("g_t", "int", 1);
             t.get_new();
             t.get_new();
         },
         R"(T_ARRAY::new array g_t\[0\.\.1\] of type int : not enough elements)"},
        {"free before alloc",
         []
         {
             T_ARRAY<int> t("g_t", "int");
             t.free(0);
         },
         R"(T_ARRAY::free g_t\[0\] of type int not initialized)"},
        {"free of an index outside",
         []
         {
             T_ARRAY<int> t("g_t", "int", 2);
             t.free(2);
         },
         R"(T_ARRAY::free illegal index 2, array g_t\[2\] of type int)"},
        {"free_all before alloc",
         []
         {
             T_ARRAY<int> t("g_t", "int");
             t.free_all();
         },
         R"(T_ARRAY::free_all g_t\[0\] of type int not initialized)"},
        {"get_used after the storage was released",
         []
         {
             T_ARRAY<int> t("g_t", "int", 2);
             t.delete_array();
             t.get_used(0);
         },
         R"(T_ARRAY::get_used : illegal index 0, array g_t\[0\] of type int)"},
        {"get_used below 0",
         []
         {
             T_ARRAY<int> t("g_t", "int", 2);
             t.get_used(-1);
         },
         R"(T_ARRAY::get_used : illegal index -1, array g_t\[2\] of type int)"},
        {"get_data before alloc",
         []
         {
             T_ARRAY<int> t("g_t", "int");
             t.get_data(0, "caller.cpp", 12);
         },
         R"(caller\.cpp\(12\) : T_ARRAY::get_data g_t\[0\] of type int not initialized)"},
        {"get_data one past the end names the size",
         []
         {
             T_ARRAY<int> t("g_t", "int", 3);
             t.get_data(3, "caller.cpp", 12);
         },
         R"(caller\.cpp\(12\) : out of boundaries g_t\[3\] while definition is \[0\.\.3\])"},
        {"get_data of a free slot",
         []
         {
             T_ARRAY<int> t("g_t", "int", 3);
             t.get_data(1, "caller.cpp", 12);
         },
         R"(caller\.cpp\(12\) : array element not registered g_t\[1\])"},
        {"[] before alloc",
         []
         {
             T_ARRAY<int> t("g_t", "int");
             t[0];
         },
         R"(T_ARRAY::\[\] g_t\[0\] of type int not initialized)"},
        {"[] below 0",
         []
         {
             T_ARRAY<int> t("g_t", "int", 3);
             t[-1];
         },
         R"(out of boundaries g_t\[-1\] while definition is \[0\.\.3\])"},
        {"[] of a free slot",
         []
         {
             T_ARRAY<int> t("g_t", "int", 3);
             t.get_new();
             t[1];
         },
         R"(array element not registered g_t\[1\])"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
    }
}
