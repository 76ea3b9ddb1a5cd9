// The vehicle data list from "car_cfg.ini" and the drive tables' reader.
#include "game/car_data.h"
#include "game/car_drive.h"
#include "game/car_table.h"
#include "game/plr_drive.h"
#include "tests/common/death.h"
#include "tests/common/temp_dir.h"

#include <cstring>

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
                                  "[gap]\nCOUNT=3\n0=A,B,C,D,1,2,3\n2=A,B,C,D,1,2,3\n");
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
        const float f = static_cast<float>(i) * 0.5f;
        char b[4];
        std::memcpy(b, &f, 4);
        bytes.append(b, 4);
    }
    write_file("CARS3.DAT", bytes);
    car_drive_load_params(3);
    EXPECT_FLOAT_EQ(g_drive_params[0][0], 0.0f);
    EXPECT_FLOAT_EQ(g_drive_params[19][30], (19 * 31 + 30) * 0.5f);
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
} // namespace
