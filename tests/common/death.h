// Death tests of fatal texts: the text after the "file(line)" prefix, as a
// regular expression that matches it literally.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

inline std::string literal(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (std::strchr("\\^$.|?*+()[]{}", c)) out += '\\';
        out += c;
    }
    return out;
}

#define EXPECT_FATAL(statement, text)                                                              \
    EXPECT_EXIT(statement, testing::ExitedWithCode(1), literal(text))
