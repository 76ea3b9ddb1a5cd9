// A fresh folder per test, made the current directory while the test runs.
#pragma once
#include "tests/common/stale_dirs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

inline void write_file(const std::string& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

inline std::string read_file(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempDirTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        remove_stale_test_dirs("rara_");
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("rara_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override
    {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path old_, dir_;
};
