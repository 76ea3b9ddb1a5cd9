// The language texts of "LANGUAGE.INI".
#pragma once

constexpr int LAN_MAX_TEXTS = 56;
constexpr int LAN_TEXT_SIZE = 256;

extern char g_language_texts[LAN_MAX_TEXTS][LAN_TEXT_SIZE];
extern int g_language_text_count;
extern int g_language; // 0 NEDERLANDS, 1 ENGELS, 2 DUITS

void lan_load_texts();
// i when it names a text that was read; otherwise fatal.
int lan_check_text_index(int i);
