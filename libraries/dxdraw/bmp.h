// BMP files.
#pragma once

int save_bmp(int unused, const char* file_name);
