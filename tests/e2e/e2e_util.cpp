#include "tests/e2e/e2e_util.h"
#include "tests/common/stale_dirs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace e2e
{
namespace
{
// The copies made during the current test. A test that passed leaves none
// behind (thousands of runs would fill the disk); a failed test keeps its
// copy for a look.
std::vector<fs::path> g_copies;

class RemoveCopies : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const bool passed = !info.result() || info.result()->Passed() || info.result()->Skipped();
        for (const fs::path& dir : g_copies)
        {
            std::error_code ec;
            if (passed) fs::remove_all(dir, ec);
        }
        g_copies.clear();
    }
};

const bool g_remove_copies = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new RemoveCopies);
    return true;
}();
} // namespace

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
        ++n;
    return n;
}

void expect_in_order(const std::string& log, std::initializer_list<const char*> lines)
{
    size_t at = 0;
    for (const char* line : lines)
    {
        const size_t p = log.find(line, at);
        ASSERT_NE(p, std::string::npos) << "missing or out of order: " << line;
        at = p;
    }
}

std::string fresh_demo_copy(bool with_paths)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::temp_directory_path() / ("rara_e2e_" + std::to_string(getpid()) + "_" +
                                                info->test_suite_name() + "_" + info->name());
    remove_stale_test_dirs("rara_e2e_");
    fs::remove_all(dir);
    // rara.dat stays a link to the game program, not a copy of it.
    fs::copy(fs::path(RARA_DEMO_DIR), dir,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::remove(dir / "debug.txt");
    if (!with_paths) fs::remove(dir / "etappe0.pth");
    g_copies.push_back(dir);
    return dir.string();
}

Run run_rara(const std::string& dir, const std::string& args, const std::string& script)
{
    Run r;
    r.dir = dir;
    std::string cmd =
        "cd '" + dir + "' && '" + std::string(RARA_BINARY_DIR) + "/rara' --headless " + args;
    if (!script.empty())
    {
        std::ofstream(dir + "/input.txt") << script;
        cmd += " --input input.txt";
    }
    cmd += " 2> stderr.txt";
    const int status = std::system(cmd.c_str());
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.log = read_file(dir + "/debug.txt");
    r.stderr_text = read_file(dir + "/stderr.txt");
    return r;
}
} // namespace e2e
