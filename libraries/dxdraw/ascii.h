// Text in the current bitmap font at a moving pen position, and the plain
// developer text output on a focus.
#pragma once

// The pen position after the last text drawn.
extern int ascii_pen_x;
extern int ascii_pen_y;
extern int ascii_even_x; // 1: characters land on even x positions (on at start)

// Text bytes are unsigned: 0x80 and above are glyph indexes like any other.
void set_ascii_even_x(int on);
void ascii_printf(int focus, int x, int y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void ascii_draw_text(int focus, int x, int y, const char* text);
void ascii_draw_char(int focus, int code, int x, int y);
int ascii_text_width(const char* text);
// 10001 when that focus surface was not made, else 0.
int focus_printf(int focus, int x, int y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
