// The police models of the demo race: which vehicles of the vehicle file
// count as police cars (their bodies' meshes are the cop types), the errors
// of that reading, and the two roadblock cars that wait off the road until a
// roadblock places them.
#include "game/ai_cops.h"
#include "game/car_dmg.h"
#include "game/car_phys.h"
#include "game/anm_main.h"
#include "tests/common/death.h"
#include "tests/game/race_fixture.h"

#include <cstring>
#include <string>

namespace
{
// Checks how the traffic list of the vehicle file becomes the cop types, and in what state the two
// roadblock cars are after the race has started. Both tests run a demo race through
// race_run::in_own_process. The first starts the race and then rewrites the list again and again,
// calling the reader directly; the second changes the file before the start, so that the race
// itself builds the cars from it.
class CopTypes : public RaceTest
{
  protected:
    // The vehicle file's traffic list made of these lines.
    static void traffic(const std::vector<std::string>& lines)
    {
        std::string text = "[traffic]\nCOUNT=" + std::to_string(lines.size()) + "\n";
        for (size_t i = 0; i < lines.size(); ++i)
            text += std::to_string(i) + "=" + lines[i] + "\n";
        // Only the traffic list is replaced. kept_sections must have been filled from the race's
        // own file before, or the other sections would be lost.
        write_file("car_cfg.ini", kept_sections + text);
    }
    // The first frame's mesh of a model.
    static int mesh_of(const char* anim)
    {
        // Adds an object with the model to the running race and reads the mesh off it, so it works
        // only after start_race(). Expected meshes are thus looked up, not written down as
        // numbers.
        return rceng_get_object_mesh(rceng_add_anim_object(0, 0, 0, 0, 0, 0,
                                                           g_anim_system.find_anim_name_index(anim),
                                                           0, nullptr, nullptr, 0, -1));
    }
    static inline std::string kept_sections;
};

TEST_F(CopTypes, TheVehiclesNamedAsPoliceCarsGiveTheCopTypes)
{
    race_run::in_own_process(
        [&]
        {
            start_race();
            const std::string file = read_file("car_cfg.ini");
            kept_sections = file.substr(0, file.find("[traffic]"));
            const int cop = mesh_of("COP_CAR"), van = mesh_of("TRF_VAN");
            // With equal meshes the expected slots below could not tell the two models apart.
            ASSERT_NE(cop, van);
            // Each case gives the full contents of the slots, with -1 for those left free. In the
            // first, the COP line has the police model but its name is no cop name, so it takes no
            // slot.
            const struct Case
            {
                const char* what;
                std::vector<std::string> lines;
                int types[AI_COP_TYPES];
            } cases[] = {
                {"the demo's: both police names drive the police model",
                 {"VAN,TRF_VAN,-,MOTOR,1800,4,0", "POLICE,COP_CAR,-,POLITIE_SIRENE,1400,6,0",
                  "ROADBLOCK,COP_CAR,-,POLITIE_SIRENE,1300,6,0", "COP,COP_CAR,-,MOTOR,1200,6,0"},
                 {cop, cop, -1}},
                {"in file order, whatever the model",
                 {"ROADBLOCK,TRF_VAN,-,MOTOR,1800,4,0", "SEDAN,TRF_SEDAN,-,MOTOR,1300,5,0",
                  "POLICE,COP_CAR,-,POLITIE_SIRENE,1400,6,0"},
                 {van, cop, -1}},
                {"a name in other letters is no police car",
                 {"police,COP_CAR,-,POLITIE_SIRENE,1400,6,0", "VAN,TRF_VAN,-,MOTOR,1800,4,0"},
                 {-1, -1, -1}},
            };
            // Nothing is reset between the cases. The last one expects only -1 right after a case
            // that filled two slots, so the reader has to clear the old types itself.
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.what);
                traffic(c.lines);
                ai_cops_read_cop_types();
                for (int i = 0; i < AI_COP_TYPES; ++i)
                    EXPECT_EQ(g_cop_types[i], c.types[i]) << i;
            }
            // A car's cop type is the slot of its body's mesh.
            EXPECT_EQ(ai_cops_cop_type(g_roadblock_cars[0]), -1) << "the last list had none";
            // The van takes slot 0 and the police model slot 1. The roadblock cars were built at
            // the start with the police model, so their type is now 1, although the list has since
            // changed.
            traffic({"ROADBLOCK,TRF_VAN,-,MOTOR,1800,4,0", "POLICE,COP_CAR,-,MOTOR,1400,6,0"});
            ai_cops_read_cop_types();
            EXPECT_EQ(ai_cops_cop_type(g_roadblock_cars[0]), 1);
            EXPECT_EQ(ai_cops_cop_type(g_player_object), -1);

            // Six fields, where the lines above have seven.
            traffic({"POLICE,COP_CAR,-,POLITIE_SIRENE,1400,6"});
            EXPECT_FATAL(ai_cops_read_cop_types(), "Not enough parameters in CAR_CFG.INI");
            // The same name four times: each line asks for a slot of its own even though the mesh
            // is the same, and there are only three.
            traffic(std::vector<std::string>(4, "POLICE,COP_CAR,-,MOTOR,1400,6,0"));
            EXPECT_FATAL(ai_cops_read_cop_types(), "Too many cop types defined\n");
            // The list has no police car, but the cop names are needed all the same to find that
            // out.
            traffic({"VAN,TRF_VAN,-,MOTOR,1800,4,0"});
            g_cop_name_count = -1;
            EXPECT_FATAL(ai_cops_read_cop_types(), "Cop names not initted yet!");
        });
}

TEST_F(CopTypes, TheRoadblockCarsWaitSwitchedOffWithTheirLights)
{
    race_run::in_own_process(
        [&]
        {
            // The roadblock name drives a model of its own here.
            std::string file = read_file("car_cfg.ini");
            const std::string line = "3=ROADBLOCK,COP_CAR";
            // The replacement below needs the position of this text, so a changed vehicle file
            // must stop the test here.
            ASSERT_NE(file.find(line), std::string::npos);
            // Only the start of the line changes; the fields behind the model stay as they are.
            file.replace(file.find(line), line.size(), "3=ROADBLOCK,TRF_VAN");
            write_file("car_cfg.ini", file);
            start_race();
            const int a = g_roadblock_cars[0], b = g_roadblock_cars[1];
            // Both numbers are used as indexes into main_objects below.
            ASSERT_GE(a, 0);
            ASSERT_GE(b, 0);
            EXPECT_NE(a, b);
            const int model = mesh_of("TRF_VAN"); // the second cop name's model
            for (int car : {a, b})
            {
                SCOPED_TRACE(car);
                const c_obj_main& m = main_objects[car];
                EXPECT_EQ(m.m_active, 0);
                EXPECT_EQ(rceng_get_object_mesh(car), model);
                // A waiting car has no object handler, but its collision and alignment handlers
                // are already set.
                EXPECT_EQ(m.m_object_handler, nullptr);
                EXPECT_EQ(m.m_collision_handler, mesh_damage_collision_func);
                EXPECT_EQ(m.m_alignment_handler, car_phys_corner_alignment);
                // The mass is kept as its inverse, so 1300 reads as 1/1300.
                EXPECT_FLOAT_EQ(m.m_inverse_mass, 1.0f / 1300);
                EXPECT_FLOAT_EQ(m.m_restitution, 0.2f);
                EXPECT_EQ(m.m_sub_object_count, 2) << "the two roof lights";
                bool in_physics = false;
                // The list can have free slots before its end, so an entry counts only while it is
                // in use; an old object number in a free slot must not match.
                for (int i = 0; i < rceng_physics_list_end(); ++i)
                    in_physics = in_physics ||
                                 (g_physics_list[i].m_in_use && g_physics_list[i].m_object == car);
                EXPECT_TRUE(in_physics);
            }
            // The second name is the roadblock's, so a single name is not enough.
            g_cop_name_count = 1;
            EXPECT_FATAL(ai_cops_create_roadblock_cars(),
                         "Minimal 2 cops need to be defined (first is default, second is "
                         "roadblock cop)!");
            // -1 is also below two but has its own message, so unread names are checked for before
            // the minimum.
            g_cop_name_count = -1;
            EXPECT_FATAL(ai_cops_create_roadblock_cars(), "Cop names not initted yet!");
        });
}
} // namespace
