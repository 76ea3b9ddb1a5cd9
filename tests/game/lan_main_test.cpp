/*
 * Checks that lan_load_texts takes the language, text count and texts from the settings files into
 * shared globals, and that lan_check_text_index, which relies on that loaded count, returns a
 * usable index or ends fatally.
 */
#include "game/lan_main.h"
#include "settings_fixture.h"
#include "tests/common/death.h"

#include <gtest/gtest.h>

namespace
{
TEST_F(SettingsTest, LanguageTextsOfTheChosenLanguage)
{
    lan_load_texts();
    EXPECT_EQ(g_language, 2);
    EXPECT_EQ(g_language_text_count, 3);
    EXPECT_STREQ(g_language_texts[lan_check_text_index(2)], "ZWEI");
    // Indices run from 0 to the count less one: with three texts, 2 passes and 3 is already out.
    EXPECT_FATAL(lan_check_text_index(3), "Text index incorrect! \nIndex :3, texts read: 3");
    EXPECT_FATAL(lan_check_text_index(-1), "Text index incorrect! \nIndex :-1, texts read: 3");

    set("LANGUAGE.INI", "SETTINGS", "text_count", "0"); // accepted; every lookup then fails
    lan_load_texts();
    EXPECT_FATAL(lan_check_text_index(0), "Text index incorrect! \nIndex :0, texts read: 0");
}

TEST_F(SettingsTest, LanguageFileErrorsAreFatal)
{
    // A count of 4 passes the range check that stops 57, but fails at index 3 because DUITS has
    // texts 0 to 2.
    struct Case
    {
        const char *key, *value, *text;
    } cases[] = {
        {"language", "3", "Illegal language set in language.ini \n Setting was: 3"},
        {"language", "-1", "Illegal language set in language.ini \n Setting was: -1"},
        {"text_count", "57", "Illegal value for nr. of texts! Value was: 57"},
        {"text_count", "-1", "Illegal value for nr. of texts! Value was: -1"},
        {"text_count", "4", "Couldn't find text for index 3, language: DUITS"},
    };
    for (const Case& c : cases)
    {
        // Restores the files so that the previous case's bad value cannot cause this one's error.
        write_files();
        set("LANGUAGE.INI", "SETTINGS", c.key, c.value);
        EXPECT_FATAL(lan_load_texts(), c.text) << c.key << "=" << c.value;
    }
    write_files();
    set("LANGUAGE.INI", "SETTINGS", "language", "1"); // ENGELS holds only text 0
    EXPECT_FATAL(lan_load_texts(), "Couldn't find text for index 1, language: ENGELS");
}
} // namespace
