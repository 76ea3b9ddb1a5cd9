// Runs the real rara on a private copy of the demo data.
#pragma once
#include <initializer_list>
#include <string>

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
// Runs `rara --headless <args>` in `dir` (the demo switches the log on with
// varno.ini [helpdesk] DEBUGON); `script`
// (when not empty) becomes the --input file.
Run run_rara(const std::string& dir, const std::string& args, const std::string& script = "");
std::string read_file(const std::string& path);
int count(const std::string& text, const std::string& what);
// Each line appears in `log`, in this order (a test failure otherwise).
void expect_in_order(const std::string& log, std::initializer_list<const char*> lines);
} // namespace e2e
