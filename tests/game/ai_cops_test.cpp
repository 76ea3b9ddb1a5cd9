// Police set-up: the cop names and tactic tables of the track's intel file.
#include "game/ai_cops.h"
#include "engine/obj_main.h"
#include "game/gm_settings.h"
#include "libraries/dx3d/object3d.h"
#include "platform/core/process.h"
#include "tests/common/death.h"
#include "tests/common/temp_dir.h"

#include <string>

namespace
{
// Checks that the police set-up turns a track's intel file into cop names and tactic tables, and
// that a pursuit's tactic is drawn from those tables. SetUp leaves an INTEL.INI that leads track 3
// to TRACK3.INI; tests then build that file's sections with the string helpers, run a reader and
// look at the globals it filled. Tests of the choice also need cars with bodies, because a car's
// cop type is found through its body's mesh.
class CopSetupTest : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The track number is the key looked up under [AI BEHAVIOR], so 3 must match the entry
        // written below.
        g_etappe = 3;
        // -1 means the names have not been read. The global may still hold a count from an earlier
        // test, and the "not initted" check depends on this reset.
        g_cop_name_count = -1;
        write_file("INTEL.INI", "[AI BEHAVIOR]\n3=TRACK3.INI\n");
    }
    void TearDown() override
    {
        // The object arrays are global, so they are emptied here for the next call of cars(). This
        // also runs after tests that made no cars.
        main_objects.delete_array();
        _d3d_objects.delete_array();
        TempDirTest::TearDown();
    }
    // Cars 0.. whose bodies show these meshes.
    static void cars(std::initializer_list<int> meshes)
    {
        main_objects.alloc(static_cast<int>(meshes.size()));
        _d3d_objects.alloc(static_cast<int>(meshes.size()));
        // A mesh's place in the list is its car number: cars({41, 40, 7}) gives car 0 mesh 41 and
        // car 2 mesh 7.
        for (int mesh : meshes)
        {
            const int o = main_objects.get_new(), d = _d3d_objects.get_new();
            _d3d_objects[d].m_type = OBJ3D_MESH;
            _d3d_objects[d].m_mesh = mesh;
            main_objects[o].m_object3d = d;
        }
    }
    // How often each tactic of the table is chosen in n pursuits of the car.
    static std::vector<int> choices(int car, const t_tactic_table& table, int n)
    {
        std::vector<int> seen(AI_MAX_TACTICS);
        for (int i = 0; i < n; ++i)
        {
            const t_tactic_stage* t = ai_cops_choose_tactic(car);
            // The chooser returns a pointer into the tables, so comparing addresses tells which
            // tactic was taken even when two have the same stages. A pick from another table is
            // counted nowhere, and the sum then stays below n.
            for (int k = 0; k < table.m_count; ++k)
                seen[k] += t == table.m_tactics[k].m_stages;
        }
        return seen;
    }
    // The track's intel file with these sections.
    static void intel(const std::string& text) { write_file("TRACK3.INI", text); }
    // COUNT always agrees with the entries written, so a refusal of this section can only come
    // from the number of names.
    static std::string names(int count)
    {
        std::string s = "[COP NAMES]\nCOUNT=" + std::to_string(count) + "\n";
        for (int i = 0; i < count; ++i)
            s += std::to_string(i) + "=COP" + std::to_string(i) + "\n";
        return s;
    }
    // An empty string still gives a numbered line with nothing after the "=", and it counts in
    // COUNT.
    static std::string tactics(const std::string& section, const std::vector<std::string>& lines)
    {
        std::string s = "[" + section + "]\nCOUNT=" + std::to_string(lines.size()) + "\n";
        for (size_t i = 0; i < lines.size(); ++i)
            s += std::to_string(i) + "=" + lines[i] + "\n";
        return s;
    }
    // One tactic line of n equal stages: stages(2) gives "SIGN,1,SIGN,1".
    static std::string stages(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += std::string(i ? "," : "") + "SIGN,1";
        return s;
    }
};

TEST_F(CopSetupTest, NamesAreReadInFileOrderAndMatchExactly)
{
    intel("[COP NAMES]\nCOUNT=2\n0=Politie\n1=Blokkade\n");
    ai_cops_read_cop_names();
    EXPECT_EQ(g_cop_name_count, 2);
    EXPECT_STREQ(g_cop_names[0], "Politie");
    EXPECT_STREQ(g_cop_names[1], "Blokkade");
    EXPECT_EQ(ai_cops_is_cop_name("Blokkade"), 1);
    EXPECT_EQ(ai_cops_is_cop_name("POLITIE"), 0); // letter case counts
    EXPECT_EQ(ai_cops_is_cop_name(""), 0);
}

TEST_F(CopSetupTest, NineteenNamesAreTheMost)
{
    // The highest count that is accepted; the last name lands at index 18.
    intel(names(19));
    ai_cops_read_cop_names();
    EXPECT_EQ(g_cop_name_count, 19);
    EXPECT_STREQ(g_cop_names[18], "COP18");
}

TEST_F(CopSetupTest, BadNameSectionsAreFatal)
{
    // The limit of 20 in the message is itself refused, unlike the tactic limit of 10, which may
    // be reached.
    intel(names(20));
    EXPECT_FATAL(ai_cops_read_cop_names(),
                 "Too many entries (20 of 20) for cop names in file TRACK3.INI");
    // A negative count is caught by the same check and gives the same message.
    intel("[COP NAMES]\nCOUNT=-1\n");
    EXPECT_FATAL(ai_cops_read_cop_names(),
                 "Too many entries (-1 of 20) for cop names in file TRACK3.INI");
    // COUNT promises two names but only entry 0 exists, so the reading stops at cop 1.
    intel("[COP NAMES]\nCOUNT=2\n0=A\n");
    EXPECT_FATAL(ai_cops_read_cop_names(),
                 "Cannot find copName entry for cop 1 in file TRACK3.INI");
    // Track 3 now has no entry. TRACK3.INI still lacks a name, yet the error is about INTEL.INI,
    // since the file name is looked up first.
    write_file("INTEL.INI", "[AI BEHAVIOR]\n2=TRACK2.INI\n");
    EXPECT_FATAL(ai_cops_read_cop_names(),
                 "Cannot find filename entry for track 3 in file INTEL.INI");
}

TEST_F(CopSetupTest, NamesMustBeReadBeforeTheyAreAsked)
{
    EXPECT_FATAL(ai_cops_is_cop_name("A"), "Cop names not initted yet!");
}

TEST_F(CopSetupTest, TacticLinesBecomeStagesWithAnEndMark)
{
    // Each line is a list of keyword and seconds pairs. The empty second line keeps its place, so
    // the count is 3 and the FRONT line is tactic 2.
    intel(tactics("DEFAULT TACTICS", {"SIGN,3,ROAD_BLOCK,0", "", "FRONT,2,STATUS"}) +
          tactics("COPTYPE_1 TACTICS", {"BESIDE,1,INTO,2,MEGAPHONE,3,HANDBRAKE,4,PUSHING,5"}));
    ai_cops_read_tactic_tables();
    const t_tactic_table& d = g_default_tactics;
    ASSERT_EQ(d.m_count, 3);
    const t_tactic_stage* t = d.m_tactics[0].m_stages;
    EXPECT_EQ(t[0].m_type, AI_STAGE_SIGN);
    EXPECT_EQ(t[0].m_duration, 3);
    EXPECT_EQ(t[1].m_type, AI_STAGE_ROAD_BLOCK);
    EXPECT_EQ(t[1].m_duration, 0);
    EXPECT_EQ(t[2].m_type, AI_STAGE_END);
    EXPECT_EQ(d.m_tactics[1].m_stages[0].m_type, AI_STAGE_END); // an empty line
    // A last keyword without its seconds lasts 0 seconds.
    EXPECT_EQ(d.m_tactics[2].m_stages[1].m_type, AI_STAGE_STATUS);
    EXPECT_EQ(d.m_tactics[2].m_stages[1].m_duration, 0);
    EXPECT_EQ(d.m_tactics[2].m_stages[2].m_type, AI_STAGE_END);

    // A section that is not in the file is no error: its table just has no tactics.
    EXPECT_EQ(g_cop_type_tactics[0].m_count, 0);
    EXPECT_EQ(g_cop_type_tactics[2].m_count, 0);
    ASSERT_EQ(g_cop_type_tactics[1].m_count, 1);
    const int want[] = {AI_STAGE_BESIDE,    AI_STAGE_INTO,    AI_STAGE_MEGAPHONE,
                        AI_STAGE_HANDBRAKE, AI_STAGE_PUSHING, AI_STAGE_END};
    // Five stages are followed by the end mark, hence six entries.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(g_cop_type_tactics[1].m_tactics[0].m_stages[i].m_type, want[i]) << i;
    EXPECT_EQ(g_cop_type_tactics[1].m_tactics[0].m_stages[4].m_duration, 5);
}

TEST_F(CopSetupTest, ARereadClearsTheStagesOfTheLastRace)
{
    intel(tactics("DEFAULT TACTICS", {stages(5)}));
    ai_cops_read_tactic_tables();
    // The second tactic is shorter. Without clearing, slot 2 would still hold a SIGN of the first
    // reading and the tactic would run on past its two stages.
    intel(tactics("DEFAULT TACTICS", {stages(2)}));
    ai_cops_read_tactic_tables();
    EXPECT_EQ(g_default_tactics.m_tactics[0].m_stages[2].m_type, AI_STAGE_END);
}

TEST_F(CopSetupTest, TheTablesHoldTenTacticsOfNineteenStages)
{
    // Both limits at once: ten tactics, each with nineteen stages at indexes 0 to 18 and the end
    // mark at 19.
    intel(tactics("DEFAULT TACTICS", std::vector<std::string>(10, stages(19))));
    ai_cops_read_tactic_tables();
    EXPECT_EQ(g_default_tactics.m_count, 10);
    EXPECT_EQ(g_default_tactics.m_tactics[9].m_stages[18].m_type, AI_STAGE_SIGN);
    EXPECT_EQ(g_default_tactics.m_tactics[9].m_stages[19].m_type, AI_STAGE_END);

    intel(tactics("DEFAULT TACTICS", std::vector<std::string>(11, "SIGN,1")));
    EXPECT_FATAL(ai_cops_read_tactic_tables(),
                 "Too many tactics (11 of 10) in section DEFAULT TACTICS in file TRACK3.INI");
    // A twentieth stage would take the slot of the end mark, so it is refused.
    intel(tactics("COPTYPE_2 TACTICS", {stages(20)}));
    EXPECT_FATAL(ai_cops_read_tactic_tables(),
                 "Too many stages (20 of 19) in tactic 0 of section COPTYPE_2 TACTICS in file "
                 "TRACK3.INI");
    // The default section is accepted, its last keyword merely lacking seconds, so the error comes
    // from the negative count of the type's section.
    intel(tactics("DEFAULT TACTICS", {"SIGN,1,SIGN"}) + "\n[COPTYPE_0 TACTICS]\nCOUNT=-2\n");
    EXPECT_FATAL(ai_cops_read_tactic_tables(),
                 "Too many tactics (-2 of 10) in section COPTYPE_0 TACTICS in file TRACK3.INI");
}

TEST_F(CopSetupTest, StageKeywords)
{
    // The words stand in the order of the stage constants' values, because each index is compared
    // with the returned type. A new or moved constant must be matched here.
    const char* words[] = {"BESIDE", "SIGN",       "INTO",    "MEGAPHONE", "HANDBRAKE",
                           "FRONT",  "ROAD_BLOCK", "PUSHING", "STATUS"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(ai_cops_stage_type(words[i]), i) << words[i];
    EXPECT_FATAL(ai_cops_stage_type("sign"), "Unrecognized state sign");
    // The same error must also come through the table reader, here from the second keyword of a
    // line.
    intel(tactics("DEFAULT TACTICS", {"SIGN,1,WAIT,2"}));
    EXPECT_FATAL(ai_cops_read_tactic_tables(), "Unrecognized state WAIT");
}

TEST_F(CopSetupTest, APoliceModelMostlyTakesItsOwnTactics)
{
    intel(tactics("DEFAULT TACTICS", {"SIGN,1", "FRONT,1"}) +
          tactics("COPTYPE_1 TACTICS", {"INTO,1", "STATUS,1"}));
    ai_cops_read_tactic_tables();
    // The types are set by hand, so no vehicle file is needed; -1 marks a free slot.
    g_cop_types[0] = 40, g_cop_types[1] = 41, g_cop_types[2] = -1;
    // Car 0 has the mesh in slot 1, car 1 the one in slot 0, and mesh 7 is in no slot.
    cars({41, 40, 7});
    EXPECT_EQ(ai_cops_cop_type(0), 1);
    EXPECT_EQ(ai_cops_cop_type(1), 0);
    EXPECT_EQ(ai_cops_cop_type(2), -1);
    // Type 1: three in four pursuits take one of its own tactics.
    const std::vector<int> own = choices(0, g_cop_type_tactics[1], 2000);
    const int own_total = own[0] + own[1];
    // Three quarters of 2000 is 1500. The spread of such a draw is about 19, so a margin of 100
    // hardly ever fails by chance. Each of the two own tactics should come near 750.
    EXPECT_GT(own_total, 1400);
    EXPECT_LT(own_total, 1600);
    EXPECT_GT(own[0], 500);
    EXPECT_GT(own[1], 500);
    // Type 0 has none: always a default one, and so has a car of no type.
    for (int car : {1, 2})
    {
        const std::vector<int> d = choices(car, g_default_tactics, 300);
        // A sum of 300 shows that no pick came from outside the default table.
        EXPECT_EQ(d[0] + d[1], 300) << car;
        EXPECT_GT(d[0], 100) << car;
    }
}

TEST_F(CopSetupTest, WithoutDefaultTacticsOnlyOwnTacticsAreLeft)
{
    intel(tactics("COPTYPE_1 TACTICS", {"INTO,1"}));
    ai_cops_read_tactic_tables();
    g_cop_types[0] = 40, g_cop_types[1] = 41, g_cop_types[2] = -1;
    cars({41, 40, 7});
    // With no default tactics the one-in-four share has nowhere to go, so all 50 pursuits take the
    // type's single tactic.
    EXPECT_EQ(choices(0, g_cop_type_tactics[1], 50)[0], 50);
    // Car 1 has a type with an empty table and car 2 has no type at all; the two cases end with
    // different messages.
    EXPECT_FATAL(ai_cops_choose_tactic(1),
                 "Cop type 0 has no tactics and there are no default tactics");
    EXPECT_FATAL(ai_cops_choose_tactic(2), "There are no default cop tactics");
}
} // namespace
