// The library mouse: the cursor position and buttons.
#pragma once

void handle_mouse(); // idle-time update, called from handle_one_win_msg
