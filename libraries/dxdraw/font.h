// Bitmap fonts and text.
#pragma once

int focus_printf(int focus, int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
