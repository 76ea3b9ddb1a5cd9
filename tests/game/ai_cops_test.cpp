// Police set-up: the cop names and tactic tables of the track's intel file.
#include "game/ai_cops.h"
#include "game/gm_settings.h"
#include "platform/core/process.h"
#include "tests/common/death.h"
#include "tests/common/temp_dir.h"

#include <string>

namespace
{
class CopSetupTest : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        g_etappe = 3;
        g_cop_name_count = -1;
        write_file("INTEL.INI", "[AI BEHAVIOR]\n3=TRACK3.INI\n");
    }
    // The track's intel file with these sections.
    static void intel(const std::string& text) { write_file("TRACK3.INI", text); }
    static std::string names(int count)
    {
        std::string s = "[COP NAMES]\nCOUNT=" + std::to_string(count) + "\n";
        for (int i = 0; i < count; ++i)
            s += std::to_string(i) + "=COP" + std::to_string(i) + "\n";
        return s;
    }
    static std::string tactics(const std::string& section, const std::vector<std::string>& lines)
    {
        std::string s = "[" + section + "]\nCOUNT=" + std::to_string(lines.size()) + "\n";
        for (size_t i = 0; i < lines.size(); ++i)
            s += std::to_string(i) + "=" + lines[i] + "\n";
        return s;
    }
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
    intel(names(19));
    ai_cops_read_cop_names();
    EXPECT_EQ(g_cop_name_count, 19);
    EXPECT_STREQ(g_cop_names[18], "COP18");
}

TEST_F(CopSetupTest, BadNameSectionsAreFatal)
{
    intel(names(20));
    EXPECT_FATAL(ai_cops_read_cop_names(),
                 "Too many entries (20 of 20) for cop names in file TRACK3.INI");
    intel("[COP NAMES]\nCOUNT=-1\n");
    EXPECT_FATAL(ai_cops_read_cop_names(),
                 "Too many entries (-1 of 20) for cop names in file TRACK3.INI");
    intel("[COP NAMES]\nCOUNT=2\n0=A\n");
    EXPECT_FATAL(ai_cops_read_cop_names(),
                 "Cannot find copName entry for cop 1 in file TRACK3.INI");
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

    EXPECT_EQ(g_cop_type_tactics[0].m_count, 0);
    EXPECT_EQ(g_cop_type_tactics[2].m_count, 0);
    ASSERT_EQ(g_cop_type_tactics[1].m_count, 1);
    const int want[] = {AI_STAGE_BESIDE,    AI_STAGE_INTO,    AI_STAGE_MEGAPHONE,
                        AI_STAGE_HANDBRAKE, AI_STAGE_PUSHING, AI_STAGE_END};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(g_cop_type_tactics[1].m_tactics[0].m_stages[i].m_type, want[i]) << i;
    EXPECT_EQ(g_cop_type_tactics[1].m_tactics[0].m_stages[4].m_duration, 5);
}

TEST_F(CopSetupTest, ARereadClearsTheStagesOfTheLastRace)
{
    intel(tactics("DEFAULT TACTICS", {stages(5)}));
    ai_cops_read_tactic_tables();
    intel(tactics("DEFAULT TACTICS", {stages(2)}));
    ai_cops_read_tactic_tables();
    EXPECT_EQ(g_default_tactics.m_tactics[0].m_stages[2].m_type, AI_STAGE_END);
}

TEST_F(CopSetupTest, TheTablesHoldTenTacticsOfNineteenStages)
{
    intel(tactics("DEFAULT TACTICS", std::vector<std::string>(10, stages(19))));
    ai_cops_read_tactic_tables();
    EXPECT_EQ(g_default_tactics.m_count, 10);
    EXPECT_EQ(g_default_tactics.m_tactics[9].m_stages[18].m_type, AI_STAGE_SIGN);
    EXPECT_EQ(g_default_tactics.m_tactics[9].m_stages[19].m_type, AI_STAGE_END);

    intel(tactics("DEFAULT TACTICS", std::vector<std::string>(11, "SIGN,1")));
    EXPECT_FATAL(ai_cops_read_tactic_tables(),
                 "Too many tactics (11 of 10) in section DEFAULT TACTICS in file TRACK3.INI");
    intel(tactics("COPTYPE_2 TACTICS", {stages(20)}));
    EXPECT_FATAL(ai_cops_read_tactic_tables(),
                 "Too many stages (20 of 19) in tactic 0 of section COPTYPE_2 TACTICS in file "
                 "TRACK3.INI");
    intel(tactics("DEFAULT TACTICS", {"SIGN,1,SIGN"}) + "\n[COPTYPE_0 TACTICS]\nCOUNT=-2\n");
    EXPECT_FATAL(ai_cops_read_tactic_tables(),
                 "Too many tactics (-2 of 10) in section COPTYPE_0 TACTICS in file TRACK3.INI");
}

TEST_F(CopSetupTest, StageKeywords)
{
    const char* words[] = {"BESIDE", "SIGN",       "INTO",    "MEGAPHONE", "HANDBRAKE",
                           "FRONT",  "ROAD_BLOCK", "PUSHING", "STATUS"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(ai_cops_stage_type(words[i]), i) << words[i];
    EXPECT_FATAL(ai_cops_stage_type("sign"), "Unrecognized state sign");
    intel(tactics("DEFAULT TACTICS", {"SIGN,1,WAIT,2"}));
    EXPECT_FATAL(ai_cops_read_tactic_tables(), "Unrecognized state WAIT");
}

TEST_F(CopSetupTest, ACarOfNoCopTypeTakesADefaultTactic)
{
    intel(tactics("DEFAULT TACTICS", {"SIGN,1", "FRONT,1", "INTO,1"}));
    ai_cops_read_tactic_tables();
    int seen[3] = {};
    for (int i = 0; i < 300; ++i)
    {
        const t_tactic_stage* t = ai_cops_choose_tactic(0);
        for (int k = 0; k < 3; ++k)
            seen[k] += t == g_default_tactics.m_tactics[k].m_stages;
    }
    EXPECT_EQ(seen[0] + seen[1] + seen[2], 300);
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(seen[k], 50) << k;

    intel("[DEFAULT TACTICS]\nCOUNT=0\n");
    ai_cops_read_tactic_tables();
    EXPECT_FATAL(ai_cops_choose_tactic(0), "There are no default cop tactics");
}
} // namespace
