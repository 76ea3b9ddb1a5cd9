// The computer racers drive the demo circuit in the real game: while the
// player stands at the start, the six racers leave the grid once the race
// has started and drive away along the road (their drivers' waypoint
// searches in the log show the chunks they reach).
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace
{
// The main objects that took a racer's driver state (behaviours 7 to 13).
std::map<int, int> racer_objects(const std::string& log)
{
    std::map<int, int> racers; // object -> its first chunk
    const std::string key = "Adding ai to object ";
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
    {
        int object = -1, waypoint = -1, index = -1, behaviour = -1;
        if (std::sscanf(log.c_str() + at,
                        "Adding ai to object %d, at waypoint %d. AI-INDEX = %d, behavior = %d",
                        &object, &waypoint, &index, &behaviour) == 4 &&
            behaviour >= 7 && behaviour <= 13)
            racers[object] = -1;
    }
    return racers;
}

// The chunk of the object's last waypoint search in the log.
int last_chunk(const std::string& log, int object)
{
    const std::string key = "\nObject = " + std::to_string(object) + ", Side = ";
    const size_t at = log.rfind(key);
    if (at == std::string::npos) return -1;
    const size_t chunk = log.find("Chunk = ", at);
    return chunk == std::string::npos ? -1 : std::atoi(log.c_str() + chunk + 8);
}

TEST(ComputerRacers, LeaveTheGridAndDriveTheCircuit)
{
    const std::string dir = e2e::fresh_demo_copy();
    const e2e::Run r = e2e::run_rara(dir, "--frames 1500");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::map<int, int> racers = racer_objects(r.log);
    ASSERT_EQ(racers.size(), 6u) << "six racers take a driver state";
    for (const auto& [object, first] : racers)
    {
        const int chunk = last_chunk(r.log, object);
        SCOPED_TRACE(testing::Message() << "racer object " << object << " at chunk " << chunk);
        ASSERT_GE(chunk, 0) << "no lane choice of this racer in the log";
        // The grid stands just behind chunk 0 (chunks 144..149); some 20 s of
        // racing at over 20 m/s take a racer past chunk 20, and not yet round.
        EXPECT_GE(chunk, 20);
        EXPECT_LE(chunk, 140);
    }
}
} // namespace
