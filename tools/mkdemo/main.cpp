// mkdemo DIR: writes the demo data set, deterministically, into DIR.
#include "tools/mkdemo/mkdemo.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: mkdemo DIR\n");
        return 2;
    }
    return mkdemo::write_all(argv[1]) ? 0 : 1;
}
