// rara: the platform layer's options come first, then the game's own entry.
#include "game/winmain.h"
#include "platform/core/app.h"
#include "platform/sdl/sdl_backend.h"

#include <string>

int main(int argc, char** argv)
{
    auto entry = [](int argc, char** argv)
    {
        std::string line;
        for (int i = 1; i < argc; ++i)
            line += (i > 1 ? " " : "") + std::string(argv[i]);
        return WinMain(nullptr, nullptr, line.data(), 1);
    };
    return plat::run_program(argc, argv, "usage: rara [platform options]", entry,
                             plat::make_sdl_backend);
}
