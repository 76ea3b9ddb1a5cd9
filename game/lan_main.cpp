/*
 * Loads the texts of one chosen language into a fixed table and checks indexes into it.
 * lan_load_texts takes the language number and text count from the settings, then reads one string
 * per index from that language's section. lan_check_text_index goes by the count stored at the end
 * of loading, so before that no index passes.
 */
#include "game/lan_main.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"

#include <cstdio>

char g_language_texts[LAN_MAX_TEXTS][LAN_TEXT_SIZE] = {};
int g_language_text_count = 0;
int g_language = 0;

namespace
{
// Indexed by g_language, so the order must match its numbers: 2 selects DUITS.
constexpr const char* k_sections[] = {"NEDERLANDS", "ENGELS", "DUITS"};
}

void lan_load_texts()
{
    set_ini_filename("LANGUAGE.INI");
    g_language = read_ini_value_setting("SETTINGS", "language");
    if (g_language < 0 || g_language > 2)
        fatal_error("%s (%d) Illegal language set in language.ini \n Setting was: %d", SRC_FILE,
                    __LINE__, g_language);
    int count = read_ini_value_setting("SETTINGS", "text_count");
    if (count < 0 || count > LAN_MAX_TEXTS)
        fatal_error("%s (%d) Illegal value for nr. of texts! Value was: %d", SRC_FILE, __LINE__,
                    count);
    const char* section = k_sections[g_language];
    // The keys are plain decimal indexes from "0" to count - 1; a gap in the numbering is fatal.
    for (int i = 0; i < count; ++i)
    {
        char key[16];
        std::snprintf(key, sizeof key, "%d", i);
        if (read_ini_string_setting(section, key, g_language_texts[i], LAN_TEXT_SIZE) == 0)
            fatal_error("%s (%d) Couldn't find text for index %d, language: %s", SRC_FILE, __LINE__,
                        i, section);
    }
    g_language_text_count = count;
}

int lan_check_text_index(int i)
{
    if (i < 0 || i >= g_language_text_count)
        fatal_error("%s (%d) Text index incorrect! \nIndex :%d, texts read: %d", SRC_FILE, __LINE__,
                    i, g_language_text_count);
    return i;
}
