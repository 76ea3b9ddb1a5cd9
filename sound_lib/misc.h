// Range checks and the sound library's assertion: every rule violation of
// the library ends the program here, with the source file and line first.
#pragma once
#include "libraries/dxdraw/msg.h"

// The text is cut at 255 characters.
[[noreturn]] void AssertionFailure(const char* text);
void AssertMsg(int condition, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CheckRange(int value, int low, int high, const char* file, int line);
// Clips in place, first to `low`, then to `high`.
void ClipValue(int* value, int low, int high);
