// Files that never end and signals: a FIFO, a device or an endless file in a
// data file's place ends the start in a fatal text naming the file instead
// of hanging the game; SIGTERM closes a running race in its normal order; a
// failed assertion ends with the exit code of a fatal error.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
using Clock = std::chrono::steady_clock;

struct Child
{
    pid_t pid = -1;
    Clock::time_point started;
};

// rara --headless with `args` in `dir`, its stderr into stderr.txt there.
Child start_rara(const std::string& dir, const std::vector<std::string>& args)
{
    Child c;
    c.started = Clock::now();
    c.pid = fork();
    if (c.pid == 0)
    {
        if (chdir(dir.c_str()) != 0) _exit(126);
        FILE* err = std::freopen("stderr.txt", "w", stderr);
        (void)err;
        std::vector<std::string> all = {std::string(RARA_BINARY_DIR) + "/rara", "--headless"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return c;
}

// The exit code, or 128 + the signal that ended it; -1 when the game still
// ran after `limit` (it is killed then: a hang fails the test, not the run).
int wait_rara(const Child& c, std::chrono::seconds limit = std::chrono::seconds(60))
{
    int status = 0;
    for (;;)
    {
        const pid_t done = waitpid(c.pid, &status, WNOHANG);
        if (done == c.pid) break;
        if (Clock::now() - c.started > limit)
        {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void replace_by_fifo(const std::string& path)
{
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

TEST(NeverEndingFiles, AFifoOrADeviceInADataFilesPlaceIsRefusedByName)
{
    struct Case
    {
        const char* file;
        const char* how; // "fifo", "zero" (a link to /dev/zero) or "big" (over a megabyte)
        const char* message;
        bool ini; // the message names the whole path
    };
    const Case cases[] = {
        {"game.ini", "fifo", "game.ini> is not a regular file.", true},
        {"game.ini", "zero", "game.ini> is not a regular file.", true},
        {"varno.ini", "fifo", "varno.ini> is not a regular file.", true},
        {"varno.ini", "big", "varno.ini> is larger than 1048576 bytes.", true},
        {"anmtypes.ini", "fifo", "anmtypes.ini> is not a regular file.", true},
        {"Resource.img", "fifo", "could not open <Resource.img>: not a regular file", false},
        {"CAR0BODY.MSH", "fifo", "could not open <CAR0BODY.MSH>: not a regular file", false},
        {"pallow.pcx", "fifo", "could not open <Pallow.pcx>: not a regular file", false},
        {"etappe0.pth", "fifo", "could not open <etappe0.pth>: not a regular file", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + c.how);
        const std::string dir = e2e::fresh_demo_copy(true);
        const std::string path = dir + "/" + c.file;
        ASSERT_TRUE(fs::exists(path));
        if (std::string(c.how) == "fifo")
            replace_by_fifo(path);
        else if (std::string(c.how) == "zero")
        {
            fs::remove(path);
            fs::create_symlink("/dev/zero", path);
        }
        else
        {
            // The settings, then comment lines to past the limit.
            std::string text = e2e::read_file(path);
            const std::string comment = "; " + std::string(1021, '-') + "\n";
            while (text.size() <= 1048576)
                text += comment;
            std::ofstream(path, std::ios::binary) << text;
        }
        const int code = wait_rara(start_rara(dir, {"--frames", "60"}));
        const std::string err = e2e::read_file(dir + "/stderr.txt");
        EXPECT_EQ(code, 1) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        if (c.ini)
        {
            EXPECT_NE(err.find("<" + dir + "/"), std::string::npos) << err;
        }
    }
}

// The log and the developer's picture are written: a FIFO in their place
// loses what would have gone there, as a full disk does, and the race runs on.
TEST(NeverEndingFiles, AFifoInPlaceOfTheLogOrThePictureIsNotWaitedFor)
{
    const std::string dir = e2e::fresh_demo_copy();
    e2e::replace_in_file(dir + "/varno.ini", "tweak_mode=0", "tweak_mode=1");
    replace_by_fifo(dir + "/debug.txt");
    replace_by_fifo(dir + "/PICTURE.PCX");
    // Tweak mode's F key writes the picture while the car drives.
    std::ofstream(dir + "/input.txt") << "100 down UP\n9500 down F\n9600 up F\n";
    const int code = wait_rara(start_rara(dir, {"--frames", "700", "--input", "input.txt"}));
    EXPECT_EQ(code, 0) << e2e::read_file(dir + "/stderr.txt");
    EXPECT_NE(e2e::read_file(dir + "/game.ini").find("lapcount=0\n"), std::string::npos);
}

// A running race ends at SIGTERM as at a closed window: in its normal order,
// with its results written, well within the second it is given.
TEST(NeverEndingFiles, SigtermEndsARunningRaceInItsNormalOrder)
{
    const std::string dir = e2e::fresh_demo_copy();
    const Child game = start_rara(dir, {"--frames", "100000"});
    for (int i = 0; i < 6000; ++i)
    {
        if (e2e::read_file(dir + "/debug.txt").find("Entering main loop\n") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const Clock::time_point sent = Clock::now();
    kill(game.pid, SIGTERM);
    const int code = wait_rara(game);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
    EXPECT_EQ(code, 0) << e2e::read_file(dir + "/stderr.txt");
    std::printf("SIGTERM to the end of the process: %lld ms\n", static_cast<long long>(took));
    const std::string log = e2e::read_file(dir + "/debug.txt");
    e2e::expect_in_order(log, {"Entering main loop\n", "Entry write_player_info\n", "Ready\n"});
    EXPECT_NE(e2e::read_file(dir + "/game.ini").find("lapcount=0\n"), std::string::npos);
}

// The entries of `dir` named `name` in any case.
int spellings_of(const std::string& dir, const std::string& name)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        n += strcasecmp(e.path().filename().c_str(), name.c_str()) == 0;
    return n;
}

// game.ini deleted while the race runs: its end writes the results (asked
// for as "GAME.INI") into a new game.ini, which the player's copy then
// replaces; no second spelling shadows it at the next start.
TEST(NeverEndingFiles, GameIniDeletedDuringARaceAndPutBackStartsTheNextRace)
{
    const std::string dir = e2e::fresh_demo_copy();
    const std::string settings = e2e::read_file(dir + "/game.ini");
    const Child game = start_rara(dir, {"--frames", "100000", "--skip-unseen"});
    for (int i = 0; i < 6000; ++i)
    {
        if (e2e::read_file(dir + "/debug.txt").find("Entering main loop\n") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fs::remove(dir + "/game.ini");
    kill(game.pid, SIGTERM);
    ASSERT_EQ(wait_rara(game), 0) << e2e::read_file(dir + "/stderr.txt");
    EXPECT_EQ(spellings_of(dir, "game.ini"), 1);
    std::ofstream(dir + "/game.ini", std::ios::trunc) << settings; // put back
    const e2e::Run r = e2e::run_rara(dir, "--frames 60 --skip-unseen");
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(spellings_of(dir, "game.ini"), 1);
    EXPECT_NE(e2e::read_file(dir + "/game.ini").find("lapcount=0\n"), std::string::npos);
}

// A failed assertion is a failure: an empty animation-type file ends the
// start in the assertion's text with the code of a fatal error.
TEST(NeverEndingFiles, AFailedAssertionEndsWithTheFatalErrorsCode)
{
    const std::string dir = e2e::fresh_demo_copy();
    std::ofstream(dir + "/anmtypes.ini", std::ios::trunc);
    const e2e::Run r = e2e::run_rara(dir, "--frames 60");
    EXPECT_EQ(r.exit_code, 1) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("Assertion failure: anm_type.cpp"), std::string::npos)
        << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("Can't find animation type for object"), std::string::npos)
        << r.stderr_text;
}
} // namespace
