// Texts expected in a log in a given order.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each text appears in `log` after the one before it (end a text with "\n"
// to pin the end of its line). The first one missing fails the test.
inline void expect_in_order(const std::string& log, const std::vector<std::string>& texts)
{
    std::size_t at = 0;
    for (const std::string& text : texts)
    {
        const std::size_t found = log.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text;
        at = found + text.size();
    }
}
