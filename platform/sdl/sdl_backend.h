// The SDL2 backend: window, presentation, keyboard and mouse buttons. This
// header does not include SDL, so the program's main can name the factory.
#pragma once
#include "platform/core/backend.h"

#include <memory>
#include <string>

namespace plat
{
// Null with the reason in `error` when there is no display (or no SDL).
std::unique_ptr<Backend> make_sdl_backend(std::string& error);
// The virtual-key code of an SDL key (SDL_Keycode, SDL_Scancode), -1 for a
// key the game does not know; built only with SDL.
int vk_from_sdl_key(int keycode, int scancode);
} // namespace plat
