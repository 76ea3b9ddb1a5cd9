/*
 * Reads the system information and the types of three drives from the platform layer, checking
 * memory by bounds, as its size and load differ between machines, and the fixed answers exactly.
 */
#include "platform/core/sysinfo.h"

#include <gtest/gtest.h>

namespace
{
TEST(SystemInfo, MemoryNamesAndDrivesFromLinux)
{
    const plat::SystemInfo s = plat::system_info();
    EXPECT_GT(s.total_physical_memory, 16u * 1024 * 1024);
    EXPECT_LE(s.available_physical_memory, s.total_physical_memory);
    EXPECT_GE(s.memory_load, 0);
    EXPECT_LE(s.memory_load, 100);
    EXPECT_FALSE(s.computer_name.empty());
    EXPECT_EQ(s.processor_type, 586);
    EXPECT_EQ(plat::drive_type('C'), plat::DriveType::Hdd);
    EXPECT_EQ(plat::drive_type('A'), plat::DriveType::Unavailable);
    EXPECT_EQ(plat::drive_type('Z'), plat::DriveType::Unavailable);
}
} // namespace
