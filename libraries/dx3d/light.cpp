/*
 * Sizes the light table, and on exit deletes the lights in used slots before the table itself
 * goes.
 */
#include "libraries/dx3d/light.h"
#include "libraries/dxdraw/msg.h"

T_ARRAY<light_t*> light_ptr("light_ptr", "light_t");

void light_init(int count)
{
    light_ptr.alloc(count);
}

void light_exit()
{
    log_printf("exit lights\n");
    for (int i = 0; i < light_ptr.m_size; ++i)
        if (light_ptr.m_used && light_ptr.m_used[i]) delete light_ptr.m_data[i];
    light_ptr.delete_array();
}
