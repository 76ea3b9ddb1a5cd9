// Writes the seed corpus of every fuzz target from the demo data:
//   fuzz_seeds DEMO_DIR FIXTURES_DIR CORPUS_DIR
// CORPUS_DIR/<target>/ gets the demo files that target reads (two-file
// inputs packed as fuzz_pair.h says, with small archives cut from the
// demo's so that mutations reach their records quickly) and the loaders'
// regression inputs of FIXTURES_DIR.
#include "tests/fuzz/common/fuzz_pair.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// main sets the two directories, then runs the seed writers one after another; they take bytes
// from read and hand them to write, which stores them under the target's name. Many seeds are
// plain copies of demo files, while targets that need two files get both in one string from
// fuzz::pack_pair. Archives and small bitmaps are put together byte by byte with le and le_at. A
// file that cannot be read or written is reported and the run goes on, with g_ok deciding the exit
// code.
fs::path g_demo, g_corpus;
// Once cleared it stays false, so one missing demo file does not stop the other seeds but still
// makes main return 1.
bool g_ok = true;

// An unreadable file comes back as an empty string, so callers carry on and may still write a seed
// from it.
std::string read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", p.c_str()), g_ok = false;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A seed of the same name in the same target is overwritten, so names must differ within a target.
void write(const std::string& target, const std::string& name, const std::string& bytes)
{
    fs::create_directories(g_corpus / target);
    std::ofstream out(g_corpus / target / name, std::ios::binary);
    out << bytes;
    if (!out) std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", name.c_str()), g_ok = false;
}

std::string lower(std::string s)
{
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The demo files of an extension (any case), smallest first, at most `most`.
std::vector<fs::path> demo_files(const std::string& ext, std::size_t most = 1000)
{
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(g_demo))
        if (e.is_regular_file() && lower(e.path().extension().string()) == ext)
            files.push_back(e.path());
    // Directory order is unspecified, so the path breaks ties between equal sizes and the same
    // files are chosen on every run. Sorting has to come before the resize, which keeps the front
    // of the list.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) {
                  return std::make_pair(fs::file_size(a), a) < std::make_pair(fs::file_size(b), b);
              });
    if (files.size() > most) files.resize(most);
    if (files.empty()) std::fprintf(stderr, "fuzz_seeds: no %s files\n", ext.c_str()), g_ok = false;
    return files;
}

void copy_files(const std::string& target, const std::string& ext, std::size_t most = 1000)
{
    for (const fs::path& p : demo_files(ext, most))
        write(target, p.filename().string(), read(p));
}

// Low byte first: le(3, 2) gives 03 00. Bits above the requested width are dropped, and bytes must
// not exceed 4, the width of v.
std::string le(std::uint32_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// The reverse of le. Bytes beyond the end of s count as zero, so a short string yields a smaller
// number instead of a read out of range.
std::uint32_t le_at(const std::string& s, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes && at + i < s.size(); ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

// The first images of the image archive (the whole one reads too slowly for
// mutations to go far).
void image_archive_seeds()
{
    const std::string index = read(g_demo / "rc.ind"), data = read(g_demo / "rc.img");
    for (int k : {2, 4, 8})
    {
        // The index is a 2-byte head followed by 4-byte offsets, so for k = 4 this reads the
        // offset at byte 14, where the cut ends. The index then keeps its first 14 bytes, which
        // hold three offsets.
        const std::uint32_t end = le_at(index, 4 * k - 2, 4);
        if (end > data.size()) continue;
        // The first two data bytes are a count and are replaced by k - 1, to match the offsets
        // kept. The replacement has the same length, so those offsets still point at the right
        // places.
        write("fuzz_image_archive", "rc_first" + std::to_string(k),
              fuzz::pack_pair(index.substr(0, 4 * k - 2), le(k - 1, 2) + data.substr(2, end - 2)));
    }
}

// A resource archive of a few small demo files, and one of the demo's first members.
void resource_archive_seeds()
{
    std::string index = le(3, 2), data;
    for (const char* name : {"anim_lg.ini", "DEMORING.omp", "rc.ind"})
    {
        // The name field has a fixed 20 bytes; replacing only its front leaves the rest zero,
        // which pads and ends the name.
        std::string field(20, '\0');
        field.replace(0, std::string(name).size(), name);
        // The offset is the data size before this member is appended, so the first member starts
        // at 0 and each later one where the previous ended.
        index += field + le(static_cast<std::uint32_t>(data.size()), 4);
        data += read(g_demo / name);
    }
    write("fuzz_resource_archive", "small", fuzz::pack_pair(index, data));
    const std::string demo_index = read(g_demo / "Resource.ind");
    const int k = 3;
    // A record is 24 bytes, its offset in the last four. The fourth record's offset, at byte 94,
    // is where the third member ends and so where the data is cut.
    const std::uint32_t end = le_at(demo_index, 2 + 24 * k + 20, 4);
    const std::string demo_data = read(g_demo / "Resource.img");
    if (end > demo_data.size()) return;
    write("fuzz_resource_archive", "demo_first3",
          fuzz::pack_pair(le(k, 2) + demo_index.substr(2, 24 * k), demo_data.substr(0, end)));
}

// Settings files with a write each: a key that is there, one that is not, a new section.
void profile_seeds()
{
    const char* commands[] = {"SOUND\nBUFFERS\n16", "helpdesk\ntweak_mode\n1", "NEW\nkey\nvalue"};
    int n = 0;
    for (const fs::path& p : demo_files(".ini", 12))
    {
        const std::string text = read(p);
        // n runs on across files, but with three commands to a file the suffix is the command's
        // position, 0 to 2.
        for (const char* c : commands)
            write("fuzz_profile", p.filename().string() + "_" + std::to_string(n++ % 3),
                  fuzz::pack_pair(text, c));
    }
}

// Small pictures of each format the launcher's reader takes (the demo's are
// all 24 bits a pixel, and large): a 40-byte header with a palette or masks,
// and one with the 12-byte header.
void launcher_bitmap_seeds()
{
    struct Format
    {
        const char* name;
        int bits;
        std::uint32_t compression;
        std::string extra; // palette or masks
    };
    // Four bytes an entry, blue first: blue, green, red, black. The 1-bit picture takes the first
    // two.
    const std::string palette = le(0x0000FF, 4) + le(0x00FF00, 4) + le(0xFF0000, 4) + le(0, 4);
    const Format formats[] = {
        {"small_1bit", 1, 0, palette.substr(0, 8)},
        {"small_4bit", 4, 0, palette},
        {"small_8bit", 8, 0, palette},
        {"small_16bit_masks", 16, 3, le(0xF800, 4) + le(0x07E0, 4) + le(0x001F, 4)},
        {"small_32bit", 32, 0, ""},
    };
    for (const Format& f : formats)
    {
        // Rows of 3 pixels are padded to a multiple of 4 bytes: 4 for 1, 4 and 8 bits, 8 for 16
        // bits and 12 for 32 bits.
        const std::uint32_t stride = ((3 * f.bits + 31) / 32) * 4;
        const std::string rows(stride * 3, '\x5A');
        // Pixels follow the 14-byte file header, the 40-byte info header and the palette or masks,
        // so at 54 + 16 = 70 for the 8-bit picture.
        const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(f.extra.size());
        // The height of -3 marks the rows as stored top down. The colour count is the number of
        // palette entries, 4 for the 8-bit picture, and stays 0 where extra holds masks or
        // nothing.
        const std::string info = le(40, 4) + le(3, 4) + le(static_cast<std::uint32_t>(-3), 4) +
                                 le(1, 2) + le(f.bits, 2) + le(f.compression, 4) +
                                 le(static_cast<std::uint32_t>(rows.size()), 4) + le(0, 4) +
                                 le(0, 4) + le(f.bits <= 8 ? f.extra.size() / 4 : 0, 4) + le(0, 4);
        write("fuzz_launcher_bitmap", f.name,
              "BM" + le(offset + static_cast<std::uint32_t>(rows.size()), 4) + le(0, 4) +
                  le(offset, 4) + info + f.extra + rows);
    }
    // Three 3-byte pixels take 9 bytes, padded to 12 a row. With the short header the pixels start
    // at 14 + 12 = 26, and width and height are 2-byte fields.
    const std::string rows(12 * 3, '\x33');
    write("fuzz_launcher_bitmap", "small_core_24bit",
          "BM" + le(26 + 36, 4) + le(0, 4) + le(26, 4) + le(12, 4) + le(3, 2) + le(3, 2) +
              le(1, 2) + le(24, 2) + rows);
}

void input_script_seeds()
{
    write("fuzz_input_script", "screenshot",
          "1000 down CONTROL\n1010 down F10\n1050 up F10\n1060 up CONTROL\n");
    // Unlike the first script, this one has a comment line, a fractional time and a key given as a
    // number.
    write("fuzz_input_script", "drive",
          "# accelerate, steer, brake\n0 down UP\n2500.5 down LEFT\n3000 up LEFT\n"
          "5000 up UP\n5000 down DOWN\n9000 up 40\n");
}
} // namespace

// The inputs that once broke a loader (the loaders' test fixtures) stay seeds
// of its target, so that every run tries them again.
void regression_seeds(const fs::path& fixtures)
{
    const std::pair<const char*, const char*> targets[] = {{".tga", "fuzz_tga"},
                                                           {".msh", "fuzz_mesh"},
                                                           {".pcx", "fuzz_pcx"},
                                                           {".fnt", "fuzz_font"},
                                                           {".wav", "fuzz_wav"},
                                                           {".cmp", "fuzz_stage_cmp"},
                                                           {".dmp", "fuzz_stage_dmp"},
                                                           {".pmp", "fuzz_stage_pmp"},
                                                           {".rmp", "fuzz_stage_rmp"},
                                                           {".omp", "fuzz_stage_omp"},
                                                           {".pth", "fuzz_path"},
                                                           {".ini", "fuzz_profile"},
                                                           {".bmp", "fuzz_launcher_bitmap"}};
    // With the error code a missing fixtures directory gives an empty loop, not an exception or a
    // failed run. The name prefix below keeps a fixture from being overwritten by a demo file of
    // the same name copied later.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fixtures, ec))
        for (const auto& [ext, target] : targets)
            if (lower(e.path().extension().string()) == ext)
                write(target, "fixture_" + e.path().filename().string(), read(e.path()));
}

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: fuzz_seeds DEMO_DIR FIXTURES_DIR CORPUS_DIR\n");
        return 2;
    }
    // Both must be set before any seed function runs, since read paths and write build on them.
    g_demo = argv[1];
    g_corpus = argv[3];
    regression_seeds(argv[2]);
    for (const char* stage : {"cmp", "dmp", "pmp", "rmp", "omp"})
        copy_files(std::string("fuzz_stage_") + stage, std::string(".") + stage);
    // The limits keep the smallest files, as demo_files sorts by size.
    copy_files("fuzz_mesh", ".msh", 20);
    write("fuzz_damage", "CAR0BODY.DMG", read(g_demo / "CAR0BODY.DMG"));
    copy_files("fuzz_tga", ".tga", 12);
    copy_files("fuzz_pcx", ".pcx", 12);
    copy_files("fuzz_font", ".fnt", 6);
    copy_files("fuzz_wav", ".wav", 8);
    copy_files("fuzz_path", ".pth");
    copy_files("fuzz_launcher_bitmap", ".bmp");
    write("fuzz_sound_ini", "SOUND.INI", read(g_demo / "SOUND.INI"));
    write("fuzz_path", "etappe0.pth", read(g_demo / "etappe0.pth"));
    for (const char* anim : {"anim_gen.ini", "anim_lg.ini", "anim_trk.ini"})
        write("fuzz_anim", anim, read(g_demo / anim));
    write("fuzz_drive_tables", "tables0",
          fuzz::pack_pair(read(g_demo / "PHYS0.DAT"), read(g_demo / "CARS0.DAT")));
    write("fuzz_car_cfg", "car_cfg.ini", read(g_demo / "car_cfg.ini"));
    write("fuzz_car_snd", "CAR_SND.INI", read(g_demo / "CAR_SND.INI"));
    write("fuzz_anim_types", "anmtypes.ini", read(g_demo / "anmtypes.ini"));
    write("fuzz_object_ini", "DEMORING.INI", read(g_demo / "DEMORING.INI"));
    write("fuzz_intel", "intel0",
          fuzz::pack_pair(read(g_demo / "INTEL.INI"), read(g_demo / "ETAPPE0.INI")));
    write("fuzz_etappe", "ETAPPE0.INI", read(g_demo / "ETAPPE0.INI"));
    write("fuzz_game_ini", "game.ini", read(g_demo / "game.ini"));
    image_archive_seeds();
    resource_archive_seeds();
    profile_seeds();
    input_script_seeds();
    launcher_bitmap_seeds();
    return g_ok ? 0 : 1;
}
