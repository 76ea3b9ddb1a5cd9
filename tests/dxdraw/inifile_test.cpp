/*
 * Tests two sets of calls that keep state between them. set_ini_filename fixes the current ini
 * file, which the read, write and delete calls then use by section and key;
 * get_ini_arguments_online splits a line, and the argument getters answer from the latest split.
 * Use before a file is set, bad file names, overlong lines and wrong indexes must end the program
 * with a message.
 */
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"
#include "tests/common/death.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace
{
class IniFileTest : public TempDirTest
{
};

TEST_F(IniFileTest, ReadsAndWritesTheCurrentIniFile)
{
    write_file("varno.ini", "[MAPS]\nCOUNT=2\n0=1,LOOP,a,b,c,d,e,f,Big Loop,0,300,1,2,3\n");
    set_ini_filename("VARNO.INI");
    // Section and key match in another case, and a missing number reads as 0.
    EXPECT_EQ(read_ini_value_setting("maps", "count"), 2);
    EXPECT_EQ(read_ini_value_setting("maps", "missing"), 0);
    // Room for four characters and the ending zero; the result counts what was stored, not the
    // full length of the value.
    char small[5];
    EXPECT_EQ(read_ini_string_setting("MAPS", "0", small, sizeof small), 4);
    EXPECT_STREQ(small, "1,LO");
    char none[8] = "junk";
    EXPECT_EQ(read_ini_string_setting("MAPS", "9", none, sizeof none), 0);
    EXPECT_STREQ(none, "");

    // game.ini does not exist yet: the first write creates it together with the section. A
    // non-zero result means success.
    set_ini_filename("game.ini");
    EXPECT_NE(write_ini_value_setting("PLAYER", "finished", -1), 0);
    EXPECT_NE(write_ini_string_setting("PLAYER", "DAMAGE_MESH", "1,2"), 0);
    EXPECT_EQ(read_file("game.ini"), "[PLAYER]\nfinished=-1\nDAMAGE_MESH=1,2\n");
    EXPECT_NE(delete_ini_setting("PLAYER", "finished"), 0);
    EXPECT_EQ(read_file("game.ini"), "[PLAYER]\nDAMAGE_MESH=1,2\n");
    // The ini file is the one in the directory of the moment set_ini_filename ran.
    std::filesystem::create_directory("sub");
    std::filesystem::current_path("sub");
    EXPECT_EQ(read_ini_string_setting("PLAYER", "DAMAGE_MESH", small, sizeof small), 3);
}

// A settings write that fails (here a read-only file) keeps the file and
// puts one line into the log, naming the setting and the file.
TEST_F(IniFileTest, AFailedWriteKeepsTheFileAndLogsOneLine)
{
    write_file("game.ini", "[PLAYER]\nmoney=100\n");
    ASSERT_EQ(chmod("game.ini", 0444), 0);
    set_ini_filename("game.ini");
    set_log_output(0, 1);
    EXPECT_EQ(write_ini_value_setting("PLAYER", "money", 999), 0);
    EXPECT_EQ(write_ini_string_setting("PLAYER", "DAMAGE_MESH", "1,2"), 0);
    EXPECT_EQ(delete_ini_setting("PLAYER", "money"), 0);
    set_log_output(0, 0);
    EXPECT_EQ(read_file("game.ini"), "[PLAYER]\nmoney=100\n");
    const std::string log = read_file("debug.txt");
    for (const char* line :
         {"(write_ini_value_setting) inifile.cpp(", "(write_ini_string_setting) inifile.cpp(",
          "(delete_ini_setting) inifile.cpp("})
    {
        // The second search starts after the first hit, so a failure logged twice is caught as
        // well.
        std::size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
    }
    EXPECT_NE(log.find("could not write [PLAYER] money into <"), std::string::npos) << log;
    EXPECT_NE(log.find("/game.ini>.\n"), std::string::npos) << log;
}

TEST(IniFileDeathTest, RefusesBadNamesAndUseBeforeAName)
{
    // Each child starts afresh, so no ini file is set in it yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The call is made twice because a check takes one text: first the function's name, then the
    // message.
    EXPECT_FATAL(read_ini_value_setting("A", "b"), "(read_ini_value_setting) ");
    EXPECT_FATAL(read_ini_value_setting("A", "b"), "No ini file set, use set_ini_filename .");
    char buf[4];
    EXPECT_FATAL(read_ini_string_setting("A", "b", buf, 4), "(read_ini_string_setting) ");
    EXPECT_FATAL(write_ini_value_setting("A", "b", 1), "(write_ini_value_setting) ");
    EXPECT_FATAL(write_ini_string_setting("A", "b", "c"), "(write_ini_string_setting) ");
    EXPECT_FATAL(set_ini_filename(""), "(set_ini_filename) ");
    EXPECT_FATAL(set_ini_filename("sixteen_chars.in"), "filename has incorrect lenght.");
    // Stays last: a child started afresh runs the plain statements ahead of its check again, so a
    // name set earlier would be in force there. This one has 15 characters, the most allowed; the
    // 16 above are refused.
    set_ini_filename("fifteen_char.in"); // accepted
}

TEST(IniSplitterTest, SplitsWithoutTrimming)
{
    // A line with n separators gives n + 1 arguments, so an empty line gives one empty argument. A
    // null list stands for comma, equals sign and colon; a given list replaces them, which leaves
    // the comma in "a,b;c" alone.
    struct Case
    {
        const char* line;
        const char* separators;
        std::vector<std::string> args;
    } cases[] = {
        {"a,,b", nullptr, {"a", "", "b"}},
        {"speed = 5", nullptr, {"speed ", " 5"}},
        {"", nullptr, {""}},
        {"x:y=z,", nullptr, {"x", "y", "z", ""}},
        {"a,b;c", ";", {"a,b", "c"}},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(get_ini_arguments_online(c.line, c.separators), static_cast<int>(c.args.size()))
            << c.line;
        for (std::size_t i = 0; i < c.args.size(); ++i)
        {
            char buf[8];
            get_ini_argument_string(static_cast<int>(i), buf, sizeof buf);
            EXPECT_EQ(buf, c.args[i]) << c.line << " #" << i;
        }
    }
    get_ini_arguments_online("speed = 5");
    // The argument is " 5" with its space, which does not disturb the number; text without a
    // number gives 0.
    EXPECT_EQ(get_ini_argument_value(1), 5);
    EXPECT_EQ(get_ini_argument_value(0), 0);
}

TEST(IniSplitterTest, StringGetterCutsAndZeroFills)
{
    get_ini_arguments_online("abcdef");
    char buf[10];
    // Filled with 'x' so that untouched bytes show. Size 4 holds three characters and the zero;
    // with size 10, bytes 6 to 9 after "abcdef" must be cleared too.
    std::memset(buf, 'x', sizeof buf);
    get_ini_argument_string(0, buf, 4);
    EXPECT_STREQ(buf, "abc");
    std::memset(buf, 'x', sizeof buf);
    get_ini_argument_string(0, buf, 10);
    for (int i = 6; i < 10; ++i)
        EXPECT_EQ(buf[i], 0) << i;
}

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(IniSplitterDeathTest, LimitsOfArgumentsAndIndexes)
{
    // 100 arguments and 198 characters are the most a line may hold.
    std::string hundred = repeat("1,", 99) + "1";
    // 99 commas make 100 arguments in a line of 199 characters, so the limit of 198 applies to a
    // single argument, not to the whole line.
    EXPECT_EQ(get_ini_arguments_online(hundred.c_str()), 100);
    std::string long_arg(198, 'a');
    EXPECT_EQ(get_ini_arguments_online(long_arg.c_str()), 1);

    std::string too_many = hundred + ",1";
    std::string too_long(199, 'a');
    EXPECT_FATAL(get_ini_arguments_online(too_many.c_str()),
                 "to many arguments on a line (max. 100).");
    EXPECT_FATAL(get_ini_arguments_online(too_long.c_str()),
                 "the lenght of an argument is to big (max. 198).");

    // Two arguments allow the indexes 0 and 1; the max. in the message is the count.
    get_ini_arguments_online("a,b");
    EXPECT_FATAL(get_ini_argument_value(2), "index is invalid (2) (max.2).");
    char buf[4];
    EXPECT_FATAL(get_ini_argument_string(-1, buf, 4), "index is invalid (-1) (max.2).");
}
} // namespace
