// Runs the real rara on a private copy of the demo data.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

namespace e2e
{
struct Run
{
    int exit_code = -1;
    std::string dir; // the copy of the demo data the game ran in
    std::string log; // debug.txt
    std::string stderr_text;
};

// A fresh copy of build/demo named after the current test; removed when
// the test passes. The stage's scripted paths (the camera fly-by before the
// count-down, the movers) change the first seconds of every race, so a copy
// leaves out "etappe0.pth" unless `with_paths` asks for it.
std::string fresh_demo_copy(bool with_paths = false);
// The same with `tag` added to the name, for a test that runs the game in
// several copies at once.
std::string fresh_demo_copy_as(const std::string& tag, bool with_paths = false);
// Runs `rara --headless <args>` in `dir` (the copy has the log switched on:
// varno.ini [helpdesk] DEBUGON=1, where the demo ships it off); `script`
// (when not empty) becomes the --input file.
Run run_rara(const std::string& dir, const std::string& args, const std::string& script = "");
std::string read_file(const std::string& path);
int count(const std::string& text, const std::string& what);
// Each line appears in `log`, in this order (a test failure otherwise).
void expect_in_order(const std::string& log, std::initializer_list<const char*> lines);
// Replaces the first `from` of a data file by `to` (a test failure when the
// file does not hold it): the way a test changes one setting of the demo.
void replace_in_file(const std::string& path, const std::string& from, const std::string& to);
// The input script of Ctrl+F10 pressed at `at_ms` with F10 held for
// `hold_ms`: one screenshot a frame while both are down.
std::string ctrl_f10_keys(int at_ms, int hold_ms = 20);

// A 24-bit bottom-up screenshot as the game writes it.
struct Screenshot
{
    int width = 0, height = 0;
    std::string bytes;
    bool loaded() const { return width > 0 && height > 0; }
    // Red, green, blue of a pixel, top-left origin.
    void rgb(int x, int y, int& r, int& g, int& b) const;
    // Pixels of the rectangle that differ from those of `other`.
    int differing(const Screenshot& other, int x, int y, int w, int h) const;
    // Share of the rectangle's pixels that are sky blue.
    double blue_share(int x, int y, int w, int h) const;
};
// The screenshot in the file; not loaded() when the file is missing or short.
Screenshot read_screenshot(const std::string& path);
// The screenshots of track `track` in `dir` ("lvl00_00.bmp", "lvl00_01.bmp",
// ... for track 0), in the order they were taken, up to the first number
// missing.
std::vector<Screenshot> read_screenshots(const std::string& dir, int track = 0);
} // namespace e2e
