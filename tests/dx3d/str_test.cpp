/*
 * Checks how a c_string replaces, frees and guards its text buffer. The fatal cases run in a child
 * process, because they end the program with exit code 1.
 */
#include "libraries/dx3d/str.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CString, AssignKeepsOnlyTheLastTextInAFreshBuffer)
{
    c_string s;
    EXPECT_EQ(s.m_status, 0);
    s = "a longer first text";
    s = "second";
    EXPECT_STREQ(s.get_text(), "second");
    // Six letters plus the terminating zero.
    EXPECT_EQ(s.m_size, 7);
    EXPECT_EQ(s.m_status, 1);
    s.free();
    EXPECT_EQ(s.m_text, nullptr);
    EXPECT_EQ(s.m_size, 0);
    s.free(); // freeing an empty holder does nothing
}

TEST(CString, CanBeGivenItsOwnText)
{
    c_string s;
    s = "texture.pcx";
    s = s.get_text();
    EXPECT_STREQ(s.get_text(), "texture.pcx");
    // Skipping the 8 characters of "texture." leaves "pcx". The source lies inside the buffer
    // being replaced, so the text must be copied before that buffer is freed.
    s = s.get_text() + 8; // a tail of its own buffer
    EXPECT_STREQ(s.get_text(), "pcx");
    EXPECT_EQ(s.m_size, 4);
}

TEST(CStringDeath, EmptyOrCorruptHoldersAreFatal)
{
    EXPECT_EXIT(
        {
            c_string s;
            s.get_text();
        },
        testing::ExitedWithCode(1), "string is not initialised");
    EXPECT_EXIT(
        {
            c_string s;
            s.m_status = 3;
            s = "x";
        },
        testing::ExitedWithCode(1), "unknown string status");
}
