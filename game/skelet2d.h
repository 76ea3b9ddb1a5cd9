// The start-up skeleton: skeleton settings, system library start and stop.
#pragma once

void skelet2d_load_settings(const char* ini_file);
int skelet2d_get_debug();
void skelet2d_init(void* instance, int show_command);
int skelet2d_get_renderfocus();
void skelet2d_exit();
