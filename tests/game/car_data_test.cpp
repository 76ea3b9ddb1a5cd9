// The vehicle data list from "car_cfg.ini" and the drive tables' reader.
#include "game/car_data.h"
#include "game/car_drive.h"
#include "game/car_table.h"
#include "game/gm_settings.h"
#include "game/plr_drive.h"
#include "tests/common/death.h"
#include "tests/common/temp_dir.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
class VehicleData : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        write_file("car_cfg.ini", "[league1]\nCOUNT=2\n0=RACER_0,CAR_0,Joost,MOTOR,1200,2,30000\n"
                                  "1=Van,TRF_X,-,MOTOR,12kg,x,\n"
                                  "[traffic]\nCOUNT=2\n0=VAN,TRF_VAN,-,MOTOR,1800,4,0\n"
                                  "1=SEDAN,TRF_SEDAN,-,MOTOR,1300,5,0\n"
                                  "[short]\nCOUNT=1\n0=A,B,C,D,1,2\n"
                                  "[long]\nCOUNT=1\n0=A,B,C,D,1,2,3,4\n"
                                  "[gap]\nCOUNT=3\n0=A,B,C,D,1,2,3\n2=A,B,C,D,1,2,3\n"
                                  "[heavy]\nCOUNT=1\n0=A,B,C,D,2147483647,2,3\n"
                                  "[negative]\nCOUNT=1\n0=A,B,C,D,-1,2,3\n");
    }
    c_vehicle_data_list list;
};

TEST_F(VehicleData, LeagueThenTrafficAndTheFirstOfANameIsFound)
{
    vehicle_data_load(list, "car_cfg.ini", 1);
    ASSERT_EQ(list.count(), 4);
    const t_vehicle_data& r = list[0];
    EXPECT_EQ(r.RefName, "RACER_0");
    EXPECT_EQ(r.AnimName, "CAR_0");
    EXPECT_EQ(r.DriverName, "Joost");
    EXPECT_EQ(r.SoundType, "MOTOR");
    EXPECT_EQ(r.Mass, 1200);
    EXPECT_EQ(r.CarType, 2);
    EXPECT_EQ(r.Price, 30000);
    // Leading digits only; none reads 0.
    EXPECT_EQ(list[1].Mass, 12);
    EXPECT_EQ(list[1].CarType, 0);
    EXPECT_EQ(list[1].Price, 0);
    // The league's "Van" hides the traffic "VAN": letter case does not count.
    EXPECT_EQ(vehicle_data_find(list, "van"), 1);
    EXPECT_EQ(vehicle_data_find(list, "sedan"), 3);
    EXPECT_EQ(vehicle_data_find(list, "BUS"), -1);
    EXPECT_EQ(&vehicle_data_get(list, "racer_0"), &list[0]);
    EXPECT_EQ(&list.last(), &list[3]);
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

TEST_F(VehicleData, AMissingSectionAddsNothing)
{
    vehicle_data_load_section(list, "car_cfg.ini", "league7");
    EXPECT_EQ(list.count(), 0);
}

TEST_F(VehicleData, BadEntriesAreFatal)
{
    EXPECT_FATAL(vehicle_data_load_section(list, "car_cfg.ini", "short"),
                 "Nr args incorrect. \nIni:car_cfg.ini\nHeader:short\nCar:0\nNr args: 6");
    EXPECT_FATAL(vehicle_data_load_section(list, "car_cfg.ini", "long"),
                 "Nr args incorrect. \nIni:car_cfg.ini\nHeader:long\nCar:0\nNr args: 8");
    EXPECT_FATAL(vehicle_data_load_section(list, "car_cfg.ini", "gap"),
                 "No settings for vehicle 1, header gap");
    // A mass beyond any vehicle overflowed the impulses of its collisions.
    EXPECT_FATAL(vehicle_data_load_section(list, "car_cfg.ini", "heavy"),
                 "Incorrect mass 2147483647 for vehicle 0, header heavy (allowed 0 to 100000)");
    EXPECT_FATAL(vehicle_data_load_section(list, "car_cfg.ini", "negative"),
                 "Incorrect mass -1 for vehicle 0, header negative (allowed 0 to 100000)");
    EXPECT_FATAL(vehicle_data_get(list, "RACER_9"),
                 "Cannot find vehicle named RACER_9 in vehicle data list!");
}

class DriveTables : public TempDirTest
{
};

TEST_F(DriveTables, TablesAreReadWholeAndShortOrMissingFilesAreFatal)
{
    std::string bytes;
    for (int i = 0; i < DRIVE_TABLE_RECORDS * DRV_FIELDS; ++i)
    {
        const float f = static_cast<float>(i) * 0.01f;
        char b[4];
        std::memcpy(b, &f, 4);
        bytes.append(b, 4);
    }
    write_file("CARS3.DAT", bytes);
    car_drive_load_params(3);
    EXPECT_FLOAT_EQ(g_drive_params[0][0], 0.0f);
    EXPECT_FLOAT_EQ(g_drive_params[19][30], (19 * 31 + 30) * 0.01f);
    write_file("CARS4.DAT", bytes.substr(0, bytes.size() - 1));
    EXPECT_FATAL(car_drive_load_params(4), "File CARS4.DAT holds fewer than 20 records");
    EXPECT_FATAL(car_drive_load_params(5), "Could not open file CARS5.DAT");
    EXPECT_FATAL(plr_drive_load_params(5), "Could not open file PHYS5.DAT");
    write_file("PHYS1.DAT", bytes);
    EXPECT_FATAL(plr_drive_load_params(1), "File PHYS1.DAT holds fewer than 20 records");
    // A police row names its record as cop type + 6: one outside the table stops.
    EXPECT_FATAL(car_drive_params(20), "Drive record 20 outside the table of 20 records");
    EXPECT_FATAL(car_drive_params(-1), "Drive record -1 outside the table of 20 records");
}

// The demo's table with one value replaced.
std::string demo_table_with(const char* file, int fields, int record, int field, float value)
{
    std::string bytes = read_file(std::string(RARA_DEMO_DIR) + "/" + file);
    std::memcpy(&bytes[static_cast<std::size_t>(record * fields + field) * 4], &value, 4);
    return bytes;
}

// A value that would reach the race's arithmetic as NaN, an infinity or a
// divisor of 0, in a record the race drives: fatal, naming file, record and
// field.
TEST_F(DriveTables, AValueTheRaceCannotTakeIsFatalNamingFileRecordAndField)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* file;
        int record, field;
        float value;
        const char* message;
    };
    const Case cases[] = {
        // The NaN that ended in the sound code's range check.
        {"PHYS0.DAT", 0, PHY_WEIGHT, nan,
         "Bad number nan in record 0, field 0 of file PHYS0.DAT (allowed -1e+06 to 1e+06)"},
        {"PHYS0.DAT", 7, PHY_WHEEL_RADIUS, 0,
         "Bad number 0 in record 7, field 3 of file PHYS0.DAT (allowed 0.01 to 1e+06)"},
        {"PHYS0.DAT", 10, PHY_WHEEL_RADIUS, -0.3f,
         "Bad number -0.3 in record 10, field 3 of file PHYS0.DAT (allowed 0.01 to 1e+06)"},
        {"PHYS0.DAT", 19, PHY_FRONT_TYRE_A + 1, inf,
         "Bad number inf in record 19, field 36 of file PHYS0.DAT (allowed -1e+06 to 1e+06)"},
        // A weight whose axle load is beyond the float range.
        {"PHYS0.DAT", 3, PHY_WEIGHT, 1e38f,
         "Bad number 1e+38 in record 3, field 0 of file PHYS0.DAT (allowed -1e+06 to 1e+06)"},
        // The NaN that raced on with the racers at NaN positions.
        {"CARS0.DAT", 2, DRV_MAX_SPEED + 5, nan,
         "Bad number nan in record 2, field 23 of file CARS0.DAT (allowed 0.1 to 1e+06)"},
        {"CARS0.DAT", 0, DRV_STEER_SPEED, -inf,
         "Bad number -inf in record 0, field 30 of file CARS0.DAT (allowed -1e+06 to 1e+06)"},
        // The last police type's record.
        {"CARS0.DAT", 8, DRV_MAX_SPEED, 0,
         "Bad number 0 in record 8, field 18 of file CARS0.DAT (allowed 0.1 to 1e+06)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        const bool phys = c.file[0] == 'P';
        write_file(c.file, demo_table_with(c.file, phys ? int{PHY_FIELDS} : int{DRV_FIELDS},
                                           c.record, c.field, c.value));
        g_player_car = c.record;
        if (phys)
            EXPECT_FATAL(plr_drive_load_params(0), c.message);
        else
            EXPECT_FATAL(car_drive_load_params(0), c.message);
    }
    g_player_car = 0;
}

// The demo's table with every field of the records `from` to `to` set to `value`.
std::string demo_records_set(const char* file, int fields, int from, int to, float value)
{
    std::string bytes = demo_table_with(file, fields, 0, 0, value);
    for (int r = from; r <= to; ++r)
        for (int f = 0; f < fields; ++f)
            std::memcpy(&bytes[static_cast<std::size_t>(r * fields + f) * 4], &value, 4);
    return bytes;
}

// What the tuning screens write, whose values have no limits and whose R
// sets 0: 0 in every field but the divisors, anything in the records and
// fields no race reads.
TEST_F(DriveTables, ValuesTheRaceCanTakeAndRecordsItDoesNotDriveAreLoaded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    g_player_car = 6;
    std::string phys = demo_records_set("PHYS0.DAT", PHY_FIELDS, 6, 6, 0);
    const float radius = 0.01f, huge = -1e6f;
    std::memcpy(&phys[(6 * PHY_FIELDS + PHY_WHEEL_RADIUS) * 4], &radius, 4);
    std::memcpy(&phys[(6 * PHY_FIELDS + PHY_MAX_BRAKE) * 4], &huge, 4);
    std::memcpy(&phys[(7 * PHY_FIELDS + PHY_WEIGHT) * 4], &nan, 4); // a car not driven
    write_file("PHYS0.DAT", phys);
    plr_drive_load_params(0);
    EXPECT_EQ(g_phys_params[6][PHY_WEIGHT], 0.0f);
    EXPECT_EQ(g_phys_params[6][PHY_MAX_BRAKE], huge);

    // The racers' and police records at 0, the speeds at their least; the
    // rest not driven; record 19's first speed 0, as it stopped a start.
    std::string cars = demo_records_set("CARS0.DAT", DRV_FIELDS, 0, DRIVE_RECORDS_RACED - 1, 0);
    const float least = 0.1f;
    for (int r = 0; r < DRIVE_RECORDS_RACED; ++r)
        for (int f = DRV_MAX_SPEED; f < DRV_MAX_SPEED + 6; ++f)
            std::memcpy(&cars[static_cast<std::size_t>(r * DRV_FIELDS + f) * 4], &least, 4);
    for (int f : {0, 12, int{DRV_GEAR_DOWN}, DRV_GEAR_DOWN + 1}) // kept, never read
        std::memcpy(&cars[static_cast<std::size_t>(f) * 4], &nan, 4);
    cars = cars.substr(0, DRIVE_RECORDS_RACED * DRV_FIELDS * 4) +
           demo_records_set("CARS0.DAT", DRV_FIELDS, 9, 19, nan)
               .substr(DRIVE_RECORDS_RACED * DRV_FIELDS * 4);
    const float zero = 0;
    std::memcpy(&cars[(19 * DRV_FIELDS + DRV_MAX_SPEED) * 4], &zero, 4);
    write_file("CARS0.DAT", cars);
    car_drive_load_params(0);
    EXPECT_EQ(g_drive_params[8][DRV_STEER_SPEED], 0.0f);
    EXPECT_EQ(g_drive_params[19][DRV_MAX_SPEED], 0.0f);
    EXPECT_TRUE(std::isnan(g_drive_params[0][DRV_GEAR_DOWN]));
    g_player_car = 0;
}
} // namespace
