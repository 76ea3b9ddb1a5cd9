// q8xmovie: the launcher's intro-movie player. usage: q8xmovie [platform
// options] [--ready-fd N] FILE
#include "launcher/mv_player.h"

#include "platform/core/app.h"
#include "platform/sdl/sdl_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    // The captureless lambda is the program proper, handed to plat::run_program together with the
    // SDL backend; its return value is 2 for a missing file name and 1 for a movie that cannot be
    // played.
    auto entry = [](int argc, char** argv)
    {
        int ready_fd = -1;
        const char* file = nullptr;
        for (int i = 1; i < argc; ++i)
        {
            // The check on i + 1 keeps ++i inside argv. Of several file names the last one wins.
            if (std::strcmp(argv[i], "--ready-fd") == 0 && i + 1 < argc)
                ready_fd = std::atoi(argv[++i]);
            else
                file = argv[i];
        }
        if (!file)
        {
            std::fprintf(stderr, "usage: q8xmovie [platform options] [--ready-fd N] FILE\n");
            return 2;
        }
        mv::PlayResult r;
        // play_movie has already written the reason on stderr, so nothing is printed here.
        if (!mv::play_movie(file, ready_fd, r)) return 1;
        std::printf("q8xmovie: %ld pictures, %ld sound frames%s\n", r.pictures, r.samples,
                    r.ended ? ", played to the end" : "");
        return 0;
    };
    return plat::run_program(argc, argv, "usage: q8xmovie [platform options] [--ready-fd N] FILE",
                             entry, plat::make_sdl_backend);
}
