// The resource archive: its index (".ind") and data (".img") as one input
// (see fuzz_pair.h). Every member is opened, read, sought in and closed as a
// loader does.
#include "libraries/dxdraw/fileio.h"
#include "tests/fuzz/common/fuzz_env.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The member names as the index holds them (what the game would ask for).
std::vector<std::string> member_names(std::string_view index)
{
    std::vector<std::string> names;
    if (index.size() < 2) return names;
    const std::size_t count = static_cast<unsigned char>(index[0]) |
                              static_cast<std::size_t>(static_cast<unsigned char>(index[1])) << 8;
    constexpr std::size_t record = RC_NAME_LENGTH + 4;
    for (std::size_t at = 2;
         at + record <= index.size() && names.size() < std::min<std::size_t>(count, 64);
         at += record)
        names.emplace_back(index.data() + at, strnlen(index.data() + at, RC_NAME_LENGTH));
    return names;
}

void read_member(const std::string& name)
{
    std::FILE* f = rc_fopen(name.c_str());
    if (!f) return;
    char buffer[512];
    long total = 0;
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        total += static_cast<long>(n);
    rc_fseek(f, 0, SEEK_SET);
    rc_fseek(f, total / 2, SEEK_CUR);
    if (std::fread(buffer, 1, sizeof buffer, f) > sizeof buffer) fuzz::broken("read too much");
    rc_fseek(f, 0, SEEK_END);
    if (std::fgetc(f) != EOF) fuzz::broken("a member reads past its end");
    rc_fclose(f);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::start(argc, argv, fuzz::START_FILES);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::t_pair pair = fuzz::split_pair(data, size);
    fuzz::write_file("FUZZ.ind", pair.first);
    fuzz::write_file("FUZZ.img", pair.second);
    const std::vector<std::string> names = member_names(pair.first);
    fuzz::run(
        [&names]
        {
            init_fileio("FUZZ.ind", "FUZZ.img");
            for (const std::string& name : names)
                read_member(name);
        });
    exit_fileio();
    return 0;
}
