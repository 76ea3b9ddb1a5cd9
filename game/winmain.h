// Program entry, main loop and game states.
#pragma once

int WinMain(void* instance, void* prev_instance, char* command_line, int show_command);
