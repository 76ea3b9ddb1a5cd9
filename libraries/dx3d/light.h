// The light table: allocated and released with the library, never filled
// (the game draws with pre-lit vertices only).
#pragma once
#include "libraries/dx3d/array.hpp"

struct light_t
{
    int m_type = 0;
};

extern T_ARRAY<light_t*> light_ptr;

void light_init(int count);
void light_exit();
