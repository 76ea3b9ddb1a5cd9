// The game's 3D animations from the files "varno.ini" names, and the
// animated-object types of "anmtypes.ini" stepping track objects in time.
#include "game/anm_main.h"

#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/tmg_main.h"
#include "game/gm_settings.h"
#include "libraries/dxdraw/msg.h"
#include "tests/common/death.h"
#include "tests/game/game3d_fixture.h"

#include <string>

// Loads animation sets and animated-object types from INI files written for each test, then checks
// the tables, the log, the frames shown over time and the failure messages. Animations are loaded
// first, then the types that refer to them by name; track objects are created next and attached to
// the type manager, and only then stepped. The animation system, the type manager and the object
// tables are globals shared by the tests, so the fixture resets them. This macro runs its
// statement in a child process that must exit with code 1, so whatever the statement changes is
// lost to the test itself.
#define EXPECT_ASSERTION(statement, text)                                                          \
    EXPECT_EXIT(statement, testing::ExitedWithCode(1), "Assertion failure: .*" + literal(text))

namespace
{
// Provides three animation files: the general one with TREE (one frame) and Sign (three frames),
// the track's with only the frameless EMPTY, and the league's with BLOCK. Tests overwrite single
// files to break one thing at a time.
class Anims : public Game3d
{
  protected:
    void SetUp() override
    {
        Game3d::SetUp();
        write_file("varno.ini",
                   "[3D Anims]\ngeneral=anim_a.ini\n2=anim_b.ini\nLeague1=anim_c.ini\n");
        write_file("anim_a.ini", "[CONFIG]\nCOUNT=2\n0=TREE\n1=Sign\n"
                                 "[TREE]\nCOUNT=1\n0=TREE.MSH,TREE.pcx\n"
                                 "[Sign]\nCOUNT=3\n0=BLOCK.MSH,BLOCK.pcx\n1=TREE.MSH,TREE.pcx\n"
                                 "2=PILON.MSH,PILON.pcx\n");
        write_file("anim_b.ini", "[CONFIG]\nCOUNT=1\n0=EMPTY\n[EMPTY]\nCOUNT=0\n");
        write_file("anim_c.ini",
                   "[CONFIG]\nCOUNT=1\n0=BLOCK\n[BLOCK]\nCOUNT=1\n0=BLOCK.MSH,BLOCK.pcx\n");
        // These two values pick the keys "2" and "League1" of varno.ini, so they must change
        // together with the text written above.
        g_etappe = 2;
        g_league = 1;
        // The manager is global and the tests expect their first attached object in slot 0, so the
        // count has to start at zero.
        g_anim_type_manager.m_NrAnimTypeObjects = 0;
        g_timer.m_elapsed = 0.04f; // 40 ms a frame
    }
    void TearDown() override
    {
        g_anim_type_manager.m_NrAnimTypeObjects = 0;
        g_anim_system.animsys_exit();
        Game3d::TearDown();
    }
    static void load_all()
    {
        // Logging is on only while loading, because the first test looks for these lines in
        // debug.txt.
        set_log_output(0, 1);
        anm_configure();
        anm_load_all();
        set_log_output(0, 0);
    }
    // A track object showing frame 0 of the named animation.
    static int object_of(const char* anim)
    {
        const int a = g_anim_system.find_anim_name_index(anim);
        return rceng_add_anim_object(0, 0, 0, 0, 0, 0, a, 0, nullptr, nullptr, 0, 0);
    }
    static int frame_of(int object)
    {
        // An object index leads to the frame in two steps: the track object holds the index of its
        // 3D object, and that one holds the frame.
        return _d3d_objects[main_objects[object].m_object3d].m_frame;
    }
};

TEST_F(Anims, TheGeneralTrackAndLeagueFilesAddTheirAnimations)
{
    load_all();
    // Lookup ignores case: the files spell these names TREE and Sign.
    EXPECT_TRUE(g_anim_system.animsys_anim_exists("tree"));
    EXPECT_TRUE(g_anim_system.animsys_anim_exists("SIGN"));
    EXPECT_TRUE(g_anim_system.animsys_anim_exists("BLOCK"));
    EXPECT_FALSE(g_anim_system.animsys_anim_exists("EMPTY")); // no frames: skipped
    EXPECT_EQ(anims3d_ptr[g_anim_system.find_anim_name_index("Sign")].frame_count, 3);
    const std::string log = read_file("debug.txt");
    EXPECT_NE(log.find("init animsys: meshes 300, textures 100, frames 200, anims 200\n"),
              std::string::npos);
    EXPECT_NE(log.find("File:anim_a.ini, Animation:Sign, Adding frame 2 with object PILON.MSH, "
                       "texture:PILON.pcx\n"),
              std::string::npos);
    // Sign comes from the general file and BLOCK from the league file, so their order in the log
    // shows the order of loading.
    EXPECT_LT(log.find("Animation:Sign"), log.find("Animation:BLOCK"));
}

TEST_F(Anims, MissingOrMalformedEntriesAreFatal)
{
    // Where a count exceeds the entries listed, the message names the first missing index: COUNT=2
    // with only key 0 fails at 1.
    const struct
    {
        const char* file;
        const char* text;
        const char* message;
    } cases[] = {
        {"varno.ini", "[3D Anims]\ngeneral=anim_a.ini\n2=anim_b.ini\n",
         "Couldn't find filename for 3D-animations!\nSearching key:League1"},
        {"anim_a.ini", "[CONFIG]\nCOUNT=2\n0=TREE\n[TREE]\nCOUNT=1\n0=TREE.MSH,TREE.pcx\n",
         "Couldn't find animation name for animation 1 in INI anim_a.ini!"},
        {"anim_a.ini", "[CONFIG]\nCOUNT=1\n0=TREE\n[TREE]\nCOUNT=2\n0=TREE.MSH,TREE.pcx\n",
         "Couldn't find frame 1 for animation TREE in INI anim_a.ini!"},
        {"anim_a.ini", "[CONFIG]\nCOUNT=1\n0=TREE\n[TREE]\nCOUNT=1\n0=TREE.MSH,TREE.pcx,X\n",
         "Illegal number of arguments!\nFile:anim_a.ini, animation:TREE, frame:0"},
        // More frames than the frame table holds: refused before 8 GB are asked for.
        {"anim_a.ini", "[CONFIG]\nCOUNT=1\n0=TREE\n[TREE]\nCOUNT=2147483647\n",
         "Illegal number of frames for animation TREE in INI anim_a.ini!\nCOUNT=2147483647, at "
         "most 200"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Files are not restored between cases. From the second case on varno.ini still lacks
        // League1, yet the error in anim_a.ini is the one reported, because the general file is
        // read before the league key is needed.
        write_file(c.file, c.text);
        EXPECT_FATAL(load_all(), c.message);
    }
}

TEST_F(Anims, ATypeObjectStepsThroughItsFramesInRealTime)
{
    load_all();
    // The type is found by its second name; frame 1 lasts 0 ms.
    write_file("anmtypes.ini", "[General]\nNrAnims=2\n"
                               "[Type0]\nAnimNames=TREE\nNrFrames=1\nFrame0=0,100\n"
                               "[Type1]\nAnimNames=NONE:Sign\nNrFrames=3\n"
                               "Frame0=2,100\nFrame1=0,0\nFrame2=1,50\n");
    // Types must be loaded before objects are attached, since attaching searches them for the
    // object's animation name.
    g_anim_type_manager.anm_load_anim_types("anmtypes.ini");
    rceng_init_engine(100, 0, 0, 0, 0);
    const int sign = object_of("Sign"), tree = object_of("TREE");
    g_anim_type_manager.anm_add_type_object(sign);
    g_anim_type_manager.anm_add_type_object(tree);
    // Slots follow the order of attaching, not the order of types: Sign came first and takes slot
    // 0, though its type is number 1.
    EXPECT_EQ(g_anim_type_manager.m_objects[0].m_anim_type, 1);
    EXPECT_EQ(g_anim_type_manager.m_objects[1].m_anim_type, 0);
    // 40 ms a step: 100 ms of the first frame, one step for the 0 ms frame,
    // then the last frame of the sequence.
    const struct
    {
        int frame;
        bool last;
    } steps[] = {{0, false}, {0, false}, {0, false}, {0, false}, {1, true},
                 {1, true},  {1, true},  {2, false}, {2, false}, {2, false}};
    // The sequence is 2, 0, 1, but the object keeps its initial frame 0 until the first change, so
    // frame 2 appears only when the sequence wraps at the eighth step. The return value marks the
    // last entry of the sequence, here the one showing frame 1, not the highest frame number.
    for (const auto& s : steps)
    {
        EXPECT_EQ(g_anim_type_manager.anm_step_type_object(sign), s.last);
        EXPECT_EQ(frame_of(sign), s.frame);
    }
    // A one-frame type keeps its frame and is always at its last frame.
    for (int i = 0; i < 5; ++i)
    {
        // Five steps make 200 ms, past the frame's 100 ms, so the sequence also has to wrap from
        // its only frame to itself.
        EXPECT_TRUE(g_anim_type_manager.anm_step_type_object(tree));
        EXPECT_EQ(frame_of(tree), 0);
    }
}
TEST_F(Anims, BadTypesAndTooManyObjectsAreAssertions)
{
    load_all();
    const struct
    {
        const char* types;
        const char* message;
    } cases[] = {
        {"[General]\nNrAnims=-1\n", "Illegal number of anim types: -1"},
        {"[General]\nNrAnims=1\n[Type0]\nNrFrames=1\nFrame0=0,10\n",
         "AnimName not found for animtype 0"},
        {"[General]\nNrAnims=1\n[Type0]\nAnimNames=Sign\nNrFrames=0\n",
         "No frames for animtype 0: NrFrames 0"},
        {"[General]\nNrAnims=1\n[Type0]\nAnimNames=Sign\nNrFrames=2\nFrame0=0,10\n",
         "Value not found for animtype 0, frame 1"},
        {"[General]\nNrAnims=1\n[Type0]\nAnimNames=Sign\nNrFrames=1\nFrame0=0,10,5\n",
         "Incorrect number of arguments for animtype 0, frame 0"},
        // Counts that asked for 38 and 16 GB.
        {"[General]\nNrAnims=2147483647\n",
         "Too many anim types in anmtypes.ini: NrAnims=2147483647, at most 200"},
        {"[General]\nNrAnims=1\n[Type0]\nAnimNames=Sign\nNrFrames=2147483647\n",
         "Too many frames for animtype 0: NrFrames=2147483647, at most 1000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        write_file("anmtypes.ini", c.types);
        EXPECT_ASSERTION(g_anim_type_manager.anm_load_anim_types("anmtypes.ini"), c.message);
    }
    // Sign has frames 0 to 2, so frame 3 is one past the end. Loading accepts it; the check comes
    // when an object is attached and its frame count is known.
    write_file("anmtypes.ini", "[General]\nNrAnims=1\n[Type0]\nAnimNames=Sign\nNrFrames=2\n"
                               "Frame0=0,10\nFrame1=3,10\n");
    g_anim_type_manager.anm_load_anim_types("anmtypes.ini");
    rceng_init_engine(100, 0, 0, 0, 0);
    // The messages below name objects 0 and 1, so Sign must be created before TREE.
    const int sign = object_of("Sign"), tree = object_of("TREE");
    EXPECT_ASSERTION(g_anim_type_manager.anm_add_type_object(sign),
                     "Frame 1 of animtype 0 shows frame 3, object 0 has 3 frames");
    EXPECT_ASSERTION(g_anim_type_manager.anm_add_type_object(tree),
                     "Can't find animation type for object 1");
    // The failed attach above ran in a child process, and here too the tree has no slot to step.
    EXPECT_ASSERTION(g_anim_type_manager.anm_step_type_object(tree),
                     "Could not find static animation object!");

    // Frame 2 is the highest valid frame of Sign, so attaching now succeeds.
    write_file("anmtypes.ini", "[General]\nNrAnims=1\n[Type0]\nAnimNames=Sign\nNrFrames=1\n"
                               "Frame0=2,10\n");
    g_anim_type_manager.anm_load_anim_types("anmtypes.ini");
    // Fills every slot exactly; this relies on the failed attaches above having taken none in this
    // process. The message below spells the limit out as 64 and must follow the constant.
    for (int i = 0; i < ANM_MAX_TYPE_OBJECTS; ++i)
        g_anim_type_manager.anm_add_type_object(object_of("Sign"));
    EXPECT_ASSERTION(g_anim_type_manager.anm_add_type_object(object_of("Sign")),
                     "Illegal index number of object anims!\nm_NrAnimTypeObjects:64");
}
} // namespace
