/*
 * Runs blocking text menus that edit the physics and drive tables in memory while the race waits.
 * A key chord enters one of two main menus, which pick an item with the cursor loop and hand over
 * to a sub-screen; the sub-screen edits one float or a row of six through a rule check and returns
 * for a redraw. All screens poll keys through one helper that also handles window messages and
 * sets a shared quit flag. Once that flag is set, each loop ends in turn until the main menu is
 * reached, which posts the quit again. Edits act on the live tables at once, and files change only
 * through the save items.
 */
#include "game/car_twk.h"
#include "game/ai_racer.h"
#include "game/car_drive.h"
#include "game/gm_settings.h"
#include "game/plr_drive.h"
#include "libraries/dxdraw/ascii.h"
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/msg.h"

#include "platform/core/clock.h"
#include "platform/core/files.h"
#include "platform/core/keys.h"
#include "platform/surface/text.h"

#include <cstdio>
#include <string>

namespace vk = plat::vk;

// Starts on the first record and changes only through step_within with limits 0 and
// DRIVE_TABLE_RECORDS - 1.
int g_twk_racer = 0;
int g_twk_copy_target = 9;

namespace
{
constexpr int k_focus = 0; // the visible screen
constexpr int k_value_x = 200;
constexpr int k_message_y = 380; // the screens' last line
// Set when the window's quit message came while a screen was open: every
// screen then leaves as on Escape, and the quit goes back into the queue.
bool g_twk_quit = false;

// Lines start at 40 to leave room for the title at 0, and lie 20 pixels apart: item 0 is at 40,
// item 5 at 140.
int item_y(int i)
{
    return 40 + 20 * i;
}

// Every key poll also handles the window's messages, so that the window
// stays alive while the race stands still; a short sleep keeps the loop
// from taking a whole processor.
bool down(int key)
{
    // The flag is only set here, never cleared, so a quit seen in the middle of a wait or a
    // sub-screen still reaches every enclosing loop.
    if (handle_win_msg() == 1) g_twk_quit = true;
    plat::sleep_ms(1);
    return key_is_down(key) != 0;
}

bool escape()
{
    // The flag is tested first, so after a quit this answers true without polling again.
    return g_twk_quit || down(vk::ESCAPE);
}

void draw_cursor(int s)
{
    focus_printf(k_focus, 0, item_y(s), ">");
}
void erase_cursor(int s)
{
    focus_printf(k_focus, 0, item_y(s), "  ");
}

// Moves the cursor on Up and Down over `n` lines with wrap-around; true when it moved.
bool move_cursor(int& s, int n)
{
    if (down(vk::UP))
    {
        // The old mark has to be erased before `s` changes, since the cursor's place on screen is
        // worked out from `s` alone.
        erase_cursor(s);
        s = s == 0 ? n - 1 : s - 1;
        draw_cursor(s);
        // Waiting here makes one press move one line; without it the cursor would run on with
        // every poll while the key is held.
        twk_wait_key_release(vk::UP);
        return true;
    }
    if (down(vk::DOWN))
    {
        erase_cursor(s);
        s = s == n - 1 ? 0 : s + 1;
        draw_cursor(s);
        twk_wait_key_release(vk::DOWN);
        return true;
    }
    return false;
}

void clear_message()
{
    // The blanks cover the full 84 character width, so a short refusal does not keep the tail of a
    // longer one before it.
    focus_printf(k_focus, 0, k_message_y, "%s", std::string(84, ' ').c_str());
}

// An edit the race could not take is not made: the screen's last line (and
// the log) says why until the next change.
void refuse(const char* text)
{
    clear_message();
    focus_printf(k_focus, 0, k_message_y, "%s", text);
    log_printf("%s\n", text);
}

// The tables keep what the next race can load: `value` becomes `wanted`
// only when its rule allows it.
void set_value(float& value, float wanted, const t_table_rule& rule)
{
    // On refusal `value` is left as it was, so callers can redraw it afterwards without asking
    // whether the edit was made.
    if (!car_table_value_ok(rule, wanted))
    {
        char text[128];
        std::snprintf(text, sizeof text, "Not allowed: %g (allowed %s)",
                      static_cast<double>(wanted), car_table_allowed(rule).c_str());
        refuse(text);
        return;
    }
    // The reference points into the table or row being edited, so the change is live as soon as it
    // is stored.
    value = wanted;
    clear_message();
}

void draw_menu(const char* title, const char* const* items, int n)
{
    twk_clear_screen();
    focus_printf(k_focus, 0, 0, "%s", title);
    for (int i = 0; i < n; ++i)
        focus_printf(k_focus, 20, item_y(i), "%s", items[i]);
}

// ---- the physics screens ----

t_phys_params& player_record()
{
    // The index is checked on each call because the settings screen and the race share
    // g_player_car; a bad one ends the program before the table is touched.
    if (g_player_car < 0 || g_player_car >= DRIVE_TABLE_RECORDS)
        fatal_error("(%s):%d Physics record %d outside the table of %d records", SRC_FILE, __LINE__,
                    g_player_car, DRIVE_TABLE_RECORDS);
    return g_phys_params[g_player_car];
}

// One editable line of a physics screen. `field` indexes m_values of the player's record, and -1
// marks the line that opens the transmission screen instead; `step` serves both plus and minus.
struct t_twk_field
{
    const char* label;
    int field;
    int upgrade; // 0 none, 1 + motor, 2 + tyres
    float step;
    const char* title;
    const char* edit_label;
};

// The upgraded value sits directly after the standard one in the record. With the motor upgrade
// on, the line for PHY_ENGINE_A edits index PHY_ENGINE_A + 1; with it off, PHY_ENGINE_A itself.
int phys_index(const t_twk_field& f)
{
    int i = f.field;
    if (f.upgrade == 1 && g_upgrade_motor) ++i;
    if (f.upgrade == 2 && g_upgrade_tyres) ++i;
    return i;
}

const t_twk_field k_car_fields[] = {
    {"- Car weight", PHY_WEIGHT, 0, 50, "Adjust car weight", "Current weight"},
    {"- Weight share front", PHY_SHARE_FRONT, 0, 0.05f, "Adjust car weight share front",
     "Current share value"},
    {"- Weight share rear", PHY_SHARE_REAR, 0, 0.05f, "Adjust car weight share rear",
     "Current share value"},
    {"- Wheel radius", PHY_WHEEL_RADIUS, 0, 0.01f, "Adjust wheel radius", "Current wheel radius"},
    {"- Distance front->CG", PHY_FRONT_CG, 0, 0.05f, "Adjust distance GC->front wheels",
     "Current distance"},
    {"- Distance rear->CG", PHY_REAR_CG, 0, 0.05f, "Adjust distance GC->rear wheels",
     "Current distance"},
    {"- Air surface", PHY_AIR_SURFACE, 0, 0.1f, "Adjust surface exposed to air friction",
     "Current surface"},
    {"- Max steer angle", PHY_MAX_STEER, 0, 0.005f, "Adjust maximum steering angle",
     "Current angle"},
    {"- Max brake force", PHY_MAX_BRAKE, 0, 250, "Adjust maximum brake force", "Current force"},
};
// Item 3 is the transmission screen (field -1).
const t_twk_field k_engine_fields[] = {
    {"- Engine power parameter A", PHY_ENGINE_A, 1, 0.000001f, "Parameter A: max power",
     "Current value"},
    {"- Engine power parameter B", PHY_ENGINE_B, 1, 0.005f, "Parameter B: peak position",
     "Current value"},
    {"- Engine power parameter C", PHY_ENGINE_C, 1, 5, "Parameter C: default force",
     "Current value"},
    {"- Gearbox transmissions", -1, 0, 0, nullptr, nullptr},
    {"- Maximum RPM per gear", PHY_MAX_RPM, 1, 100, "Maximum RPM in gear", "Current maximum"},
};
// The friction line uses the same PHY_FRICTION field as the rear table, so a change made on one
// tyre screen shows on the other too.
const t_twk_field k_front_tyre_fields[] = {
    {"- Magic Formula II Parameter A", PHY_FRONT_TYRE_A, 2, 1, "Parameter A: steepness",
     "Current value"},
    {"- Magic Formula II Parameter B", PHY_FRONT_TYRE_B, 2, 0.5f, "Parameter B: fall off",
     "Current value"},
    {"- Magic Formula II Parameter C", PHY_FRONT_TYRE_C, 2, 0.5f, "Parameter C: fall off moment",
     "Current value"},
    {"- Friction factor", PHY_FRICTION, 2, 0.005f, "Friction factor of tires", "Current factor"},
};
const t_twk_field k_rear_tyre_fields[] = {
    {"- Magic Formula II Parameter A", PHY_REAR_TYRE_A, 2, 1, "Parameter A: steepness",
     "Current value"},
    {"- Magic Formula II Parameter B", PHY_REAR_TYRE_B, 2, 0.5f, "Parameter B: fall off",
     "Current value"},
    {"- Magic Formula II Parameter C", PHY_REAR_TYRE_C, 2, 0.5f, "Parameter C: fall off moment",
     "Current value"},
    {"- Friction factor", PHY_FRICTION, 2, 0.005f, "Friction factor of tires", "Current factor"},
};

// `count` must equal the number of entries behind `fields`, since drawing and selection both index
// the array up to it with no other check.
struct t_twk_screen
{
    const char* title;
    const t_twk_field* fields;
    int count;
    int leave_x, leave_y; // "Escape to leave menu"
};

void twk_transmission_menu();

void draw_field_screen(const t_twk_screen& s)
{
    twk_clear_screen();
    focus_printf(k_focus, 0, 0, "%s", s.title);
    for (int i = 0; i < s.count; ++i)
        focus_printf(k_focus, 20, item_y(i), "%s", s.fields[i].label);
    focus_printf(k_focus, s.leave_x, s.leave_y, "Escape to leave menu");
}

void field_screen(const t_twk_screen& s)
{
    // The screen is drawn again on each pass because the editor has cleared it. The cursor starts
    // at the top again, as twk_menu_select keeps no position between calls.
    for (;;)
    {
        draw_field_screen(s);
        const int item = twk_menu_select(s.count);
        // Covers Escape and a quit alike, so a quit inside the editor unwinds through here to the
        // main menu.
        if (item < 0) return;
        const t_twk_field& f = s.fields[item];
        if (f.field < 0)
            twk_transmission_menu();
        else
        {
            // The index is worked out once and used for both value and rule, so an upgraded value
            // is checked against its own rule and not the standard one's.
            const int i = phys_index(f);
            twk_edit_value(player_record().m_values[i], f.step, f.step, f.title, f.edit_label,
                           plr_drive_rules()[i]);
        }
    }
}

void draw_gear(int gear, float ratio)
{
    focus_printf(k_focus, 20, item_y(gear), "- Gear %d:  %f", gear + 1, ratio);
}

void twk_transmission_menu()
{
    twk_clear_screen();
    // The gearbox upgrade selects another block of six ratios, rather than the neighbouring field
    // as phys_index does for motor and tyres.
    const int first = g_upgrade_gearbox ? PHY_GEAR_RATIO_UPGRADED : PHY_GEAR_RATIO;
    // The pointer can be kept for the whole screen, as nothing in this loop changes the player car
    // or the gearbox switch.
    float* ratio = &player_record().m_values[first];
    focus_printf(k_focus, 0, 0, "%s",
                 g_upgrade_gearbox ? "Transmission menu for upgraded gearbox"
                                   : "Transmission menu for default gearbox");
    for (int g = 0; g < 6; ++g)
        draw_gear(g, ratio[g]);
    focus_printf(k_focus, 0, 180, "Escape to leave menu");
    int s = 0;
    draw_cursor(s);
    while (!escape())
    {
        if (move_cursor(s, 6)) continue;
        const int keys[] = {vk::LEFT, vk::RIGHT, 'R'};
        for (int k : keys)
            if (down(k))
            {
                // R has no branch below, so it asks for this 0. Left stops at 0 as well: from 0.05
                // it asks for 0, not -0.05. The rule still decides whether 0 is taken.
                float wanted = 0;
                if (k == vk::LEFT)
                    wanted = ratio[s] - 0.1f < 0 ? 0.0f : ratio[s] - 0.1f;
                else if (k == vk::RIGHT)
                    wanted = ratio[s] + 0.1f;
                set_value(ratio[s], wanted, plr_drive_rules()[first + s]);
                draw_gear(s, ratio[s]);
                twk_wait_key_release(k);
            }
    }
    twk_wait_key_release(vk::ESCAPE);
}

void draw_switch(int line, int on)
{
    focus_printf(k_focus, k_value_x, item_y(line), "%s", on ? "On  " : "Off");
}
void draw_number(int line, int value)
{
    // A shorter number must not leave digits of the longer one behind.
    focus_printf(k_focus, k_value_x, item_y(line), "   ");
    focus_printf(k_focus, k_value_x, item_y(line), "%d", value);
}

// Stops at the limits instead of wrapping: 10 plus 1 within 0..10 stays 10.
void step_within(int& value, int by, int low, int high)
{
    value += by;
    if (value < low) value = low;
    if (value > high) value = high;
}

// The race drives the record of the player car at once: a car whose record
// it cannot take is not chosen.
void step_player_car(int by)
{
    // The step is tried on a copy, so g_player_car never holds a car that failed the check, not
    // even for a moment. The limits also make the index valid before the record is read.
    int car = g_player_car;
    step_within(car, by, 0, 10);
    const int f = car_table_find_bad(g_phys_params[car].m_values, PHY_FIELDS, plr_drive_rules());
    if (f < 0)
    {
        g_player_car = car;
        clear_message();
        return;
    }
    char text[128];
    std::snprintf(text, sizeof text, "Car %d cannot race: %g in field %d (allowed %s)", car,
                  static_cast<double>(g_phys_params[car].m_values[f]), f,
                  car_table_allowed(plr_drive_rules()[f]).c_str());
    refuse(text);
}

void twk_settings_menu()
{
    const char* const items[] = {"- Upgrade motor", "- Upgrade gearbox", "- Tires", "- Player car",
                                 "- Copy current to car(F12!!]"};
    draw_menu("Tweak settings menu", items, 5);
    // Pointers to the live flags: a flip changes which fields phys_index and the transmission
    // screen edit next.
    int* switches[] = {&g_upgrade_motor, &g_upgrade_gearbox, &g_upgrade_tyres};
    for (int i = 0; i < 3; ++i)
        draw_switch(i, *switches[i]);
    draw_number(3, g_player_car);
    draw_number(4, g_twk_copy_target);
    focus_printf(k_focus, 0, 160, "Escape to leave menu");
    int s = 0;
    draw_cursor(s);
    while (!escape())
    {
        if (move_cursor(s, 4)) continue;
        // Space acts only on the three switch lines; on the player car line it just waits for the
        // release.
        if (down(vk::SPACE))
        {
            if (s < 3)
            {
                *switches[s] = !*switches[s];
                draw_switch(s, *switches[s]);
            }
            twk_wait_key_release(vk::SPACE);
        }
        // These keys work whichever line the cursor is on: Left and Right step the player car,
        // Page Down and Page Up the copy target.
        struct
        {
            int key, by, *value, line;
        } const steps[] = {{vk::LEFT, -1, &g_player_car, 3},
                           {vk::RIGHT, 1, &g_player_car, 3},
                           {vk::NEXT, -1, &g_twk_copy_target, 4},
                           {vk::PRIOR, 1, &g_twk_copy_target, 4}};
        for (const auto& k : steps)
            if (down(k.key))
            {
                // The player car needs its own path because its step can be refused; the copy
                // target is only a number and merely has to stay within 0..10.
                if (k.value == &g_player_car)
                    step_player_car(k.by);
                else
                    step_within(*k.value, k.by, 0, 10);
                // Draws what the variable holds now, so after a refused car the old number stays
                // on screen.
                draw_number(k.line, *k.value);
                twk_wait_key_release(k.key);
            }
        // No wait for the release: F12 copies as long as it is held.
        if (down(vk::F12)) g_phys_params[g_twk_copy_target] = player_record();
    }
    twk_wait_key_release(vk::ESCAPE);
}

void draw_physics_main()
{
    const char* const items[] = {"- Save and leave",
                                 "- Just leave",
                                 "- Tweak settings",
                                 "- Car characteristics",
                                 "- Engine characteristics",
                                 "- Front tire characteristics",
                                 "- Rear tire characteristics",
                                 "- Suspension characteristics"};
    draw_menu("Physics Tweak Menu", items, 8);
}

// ---- the racer screens ----

t_drive_params& racer_record()
{
    // No range check is needed here as long as g_twk_racer changes only through step_within.
    return g_drive_params[g_twk_racer];
}

void twk_racer_select()
{
    twk_clear_screen();
    focus_printf(k_focus, 0, 0, "Select Racer");
    focus_printf(k_focus, 0, 40, "Current racer: %d", g_twk_racer + 1);
    while (!escape())
    {
        const int keys[] = {vk::ADD, vk::SUBTRACT};
        for (int k : keys)
            if (down(k))
            {
                step_within(g_twk_racer, k == vk::ADD ? 1 : -1, 0, DRIVE_TABLE_RECORDS - 1);
                // The trailing blanks wipe the second digit when the number goes from 10 to 9.
                focus_printf(k_focus, 0, 40, "Current racer: %d   ", g_twk_racer + 1);
                twk_wait_key_release(k);
            }
    }
    twk_wait_key_release(vk::ESCAPE);
}

// The speed and acceleration screens: six gear values of the racer record.
struct t_twk_gear_screen
{
    const char* title;
    // Used directly as a format string, so it must contain one %d followed by one %f, in that
    // order.
    const char* line; // with the gear number and the value
    int first_field;
    float plus_minus; // numpad plus and minus
    float left_right; // Right and Left; 0 when these keys do nothing
};

void twk_gear_values(const t_twk_gear_screen& g)
{
    twk_clear_screen();
    focus_printf(k_focus, 0, 0, "%s", g.title);
    // Six gears lie next to each other from first_field on, so v[s] and the rule at first_field +
    // s belong to the same gear.
    float* v = &racer_record().m_values[g.first_field];
    for (int i = 0; i < 6; ++i)
        focus_printf(k_focus, 20, item_y(i), g.line, i + 1, v[i]);
    int s = 0;
    draw_cursor(s);
    while (!escape())
    {
        if (move_cursor(s, 6)) continue;
        struct
        {
            int key;
            float by;
        } const steps[] = {{vk::ADD, g.plus_minus},
                           {vk::SUBTRACT, -g.plus_minus},
                           {vk::RIGHT, g.left_right},
                           {vk::LEFT, -g.left_right}};
        // The step is tested before the key, so a key without a step is not even polled. On the
        // acceleration screen this switches off Right and Left.
        for (const auto& k : steps)
            if (k.by != 0 && down(k.key))
            {
                set_value(v[s], v[s] + k.by, car_drive_rules()[g.first_field + s]);
                focus_printf(k_focus, 20, item_y(s), g.line, s + 1, v[s]);
                twk_wait_key_release(k.key);
            }
    }
    twk_wait_key_release(vk::ESCAPE);
}

// All 20 records or none: a speed the race can take does not become one it
// cannot (below 0.1 m/s, or beyond 1e6).
void scale_speeds(float factor)
{
    const t_table_rule* rules = car_drive_rules();
    for (int r = 0; r < DRIVE_TABLE_RECORDS; ++r)
        for (int f = DRV_MAX_SPEED; f < DRV_MAX_SPEED + 6; ++f)
        {
            const float v = g_drive_params[r].m_values[f];
            // Two cases pass: a value the rule already rejects, which does not block the others,
            // and one still allowed after scaling. With a lower limit of 0.1, 0.104 * 0.95 =
            // 0.0988 stops the whole change.
            if (!car_table_value_ok(rules[f], v) || car_table_value_ok(rules[f], v * factor))
                continue;
            char text[128];
            std::snprintf(text, sizeof text,
                          "Not scaled: %g of racer %d, field %d would be %g (allowed %s)",
                          static_cast<double>(v), r + 1, f, static_cast<double>(v * factor),
                          car_table_allowed(rules[f]).c_str());
            refuse(text);
            return;
        }
    // Writing starts only after every record has passed, so a refusal leaves no half-scaled table.
    // The two menu steps are not exact opposites: 100 goes up to 105 and then down to 99.75.
    for (t_drive_params& r : g_drive_params)
        for (int f = DRV_MAX_SPEED; f < DRV_MAX_SPEED + 6; ++f)
            r.m_values[f] *= factor;
}

void edit_racer_field(int field, float step, const char* title, const char* label)
{
    twk_edit_value(racer_record().m_values[field], step, step, title, label,
                   car_drive_rules()[field]);
}

void draw_racer_main()
{
    const char* const items[] = {"Select racer",
                                 "Steer speed",
                                 "Friction power",
                                 "Brake power",
                                 "Gear up value",
                                 "Gear down value",
                                 "Maximum speed per gear",
                                 "Acceleration per gear",
                                 "Increase speed 5%",
                                 "Decrease speed 5%",
                                 "Resume game",
                                 "Save and resume game"};
    draw_menu("Racer Tweak Menu", items, 12);
}

void wait_all_released(int a, int b, int c)
{
    // Ends on a quit too; otherwise a held key could keep the program from closing.
    while (!g_twk_quit && (down(a) || down(b) || down(c)))
    {
    }
}

// A quit that came while a screen was open goes back into the queue for
// the main loop.
void pass_on_quit()
{
    // The message was already taken from the queue by down(), so without posting it again the main
    // loop would not learn of it.
    if (g_twk_quit) plat::post_quit_message(0);
    // Left set, the flag would make the next menu close as soon as it opened.
    g_twk_quit = false;
}
} // namespace

// The menus' 20 lines of 20 pixels, 84 characters wide: blanked a text row
// at a time (a text row is 8 pixels high), so that no line of the race
// picture shows between the menu's lines.
void twk_clear_screen()
{
    const std::string blank(84, ' ');
    // With rows of 8 pixels this draws 50 of them, the last at 392, so the message line at 380 is
    // blanked as well.
    for (int y = 0; y < 20 * 20; y += plat::TEXT_CHAR_HEIGHT)
        focus_printf(k_focus, 0, y, "%s", blank.c_str());
}

// Turns a held key into a single action. It also keeps an Escape that closed one screen from
// closing the screen beneath it.
void twk_wait_key_release(int key)
{
    while (!g_twk_quit && down(key))
    {
    }
}

int twk_menu_select(int count)
{
    int s = 0;
    draw_cursor(s);
    while (!g_twk_quit && !down(vk::SPACE))
    {
        if (move_cursor(s, count)) continue;
        if (escape())
        {
            twk_wait_key_release(vk::ESCAPE);
            return -1;
        }
    }
    // The loop ends on Space or on a quit; this tells them apart, so a quit is never returned as a
    // chosen item.
    if (g_twk_quit) return -1;
    twk_wait_key_release(vk::SPACE);
    return s;
}

void twk_edit_value(float& value, float step_up, float step_down, const char* title,
                    const char* label, const t_table_rule& rule)
{
    // The Space that chose this item must be up before editing starts; when it already is, this
    // costs one poll.
    twk_wait_key_release(vk::SPACE);
    twk_clear_screen();
    focus_printf(k_focus, 0, 0, "%s", title);
    while (!escape())
    {
        // %f shows six decimals, just enough for the smallest step in the field tables, 0.000001,
        // to be seen.
        focus_printf(k_focus, 0, 40, "%s: %f", label, value);
        const int keys[] = {vk::ADD, vk::SUBTRACT, 'R'};
        for (int k : keys)
            if (down(k))
            {
                set_value(value,
                          k == vk::ADD        ? value + step_up
                          : k == vk::SUBTRACT ? value - step_down
                                              : 0.0f,
                          rule);
                twk_wait_key_release(k);
            }
    }
    twk_wait_key_release(vk::ESCAPE);
}

bool twk_save_table(const char* name_format, const void* data, unsigned long bytes)
{
    char name[32];
    // name_format must take exactly one int, the league: "PHYS%d.DAT" with league 2 gives
    // PHYS2.DAT.
    std::snprintf(name, sizeof name, name_format, g_league);
    const std::string path = plat::resolve_path(name);
    // Kept beside the target, so the rename stays within one directory and does not have to move
    // data between drives.
    const std::string temp = path + ".tmp";
    std::FILE* f = plat::open_file(temp.c_str(), "wb");
    if (!f) fatal_error("(%s):%d Could not save %s file", SRC_FILE, __LINE__, name);
    bool ok = std::fwrite(data, 1, bytes, f) == bytes;
    // fclose stands on the left so that it runs even after a short write. Its result counts
    // because buffered data may reach the disk only now, and a full disk can show up here first.
    ok = std::fclose(f) == 0 && ok;
    // Renaming comes last and only after a clean write and close, so the old table is replaced by
    // a complete one or not at all.
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (ok) return true;
    // The old table stays; the failure is shown until Escape.
    std::remove(temp.c_str());
    log_printf("(%s):%d Could not save %s file\n", SRC_FILE, __LINE__, name);
    twk_clear_screen();
    focus_printf(k_focus, 0, 0, "Could not save %s file", name);
    focus_printf(k_focus, 0, 40, "Escape to leave menu");
    while (!escape())
    {
    }
    twk_wait_key_release(vk::ESCAPE);
    return false;
}

void twk_physics_menu()
{
    draw_physics_main();
    // Space belongs to the opening chord and is also the select key. Still held, it would pick
    // item 0 at once, which is "Save and leave".
    wait_all_released('C', vk::CONTROL, vk::SPACE);
    // Items 3 to 6 of the main menu map to entries 0 to 3 here, so the order must follow the item
    // list in draw_physics_main.
    const t_twk_screen screens[] = {
        {"Car Characteristics Menu", k_car_fields, 9, 0, 240},
        {"Engine menu", k_engine_fields, 5, 0, 160},
        {"Front tire menu", k_front_tyre_fields, 4, 20, 140},
        {"Rear tire menu", k_rear_tyre_fields, 4, 20, 140},
    };
    for (;;)
    {
        const int item = twk_menu_select(8);
        if (item == 0) twk_save_table("PHYS%d.DAT", g_phys_params, sizeof g_phys_params);
        // Also catches -1, so Escape or a quit leaves without saving, though the edits stay in
        // memory.
        if (item <= 1) break;
        if (item == 2)
            twk_settings_menu();
        else if (item <= 6)
            field_screen(screens[item - 3]);
        draw_physics_main();
    }
    pass_on_quit();
}

// The racers' table as the race loaded it, with the screens' edits: the
// slow start and a running boost change the top-gear speed in memory only,
// and saved with it every save and restart would take a slow starter's 5 m/s
// off again.
bool twk_save_racer_table()
{
    // A local copy, so that the correction below goes to the file and the running race keeps its
    // current speeds.
    t_drive_params table[DRIVE_TABLE_RECORDS];
    for (int r = 0; r < DRIVE_TABLE_RECORDS; ++r)
    {
        table[r] = g_drive_params[r];
        // Index + 5 is the sixth gear. A racer at 45 with a change of -5 is saved as 45 - (-5) =
        // 50.
        table[r].m_values[DRV_MAX_SPEED + 5] -= ai_racer_top_speed_change(r);
    }
    return twk_save_table("CARS%d.DAT", table, sizeof table);
}

void twk_racer_menu()
{
    draw_racer_main();
    wait_all_released('R', vk::CONTROL, vk::SPACE);
    while (!g_twk_quit)
    {
        // Escape gives -1, which falls to the default case and only redraws; this menu is left
        // through items 10 and 11 or by a quit.
        const int item = twk_menu_select(12);
        if (item == 10) break;
        if (item == 11)
        {
            // The result is not needed: the race resumes either way, and a failed write has
            // already been shown and logged.
            twk_save_racer_table();
            break;
        }
        switch (item)
        {
        case 0:
            twk_racer_select();
            break;
        case 1:
            edit_racer_field(DRV_STEER_SPEED, 0.5f, "Steer Speed", "Current steer speed");
            break;
        case 2:
            edit_racer_field(DRV_FRICTION, 0.5f, "Friction", "Current friction");
            break;
        case 3:
            edit_racer_field(DRV_BRAKE, 0.05f, "Brake power", "Current brake power");
            break;
        case 4:
            edit_racer_field(DRV_GEAR_UP, 0.1f, "Gear up moment", "Current value");
            break;
        case 5:
            edit_racer_field(DRV_GEAR_DOWN, 0.1f, "Gear down moment", "Current value");
            break;
        case 6:
            twk_gear_values(
                {"Racer Speed Tweak Menu", "Max speed gear %d: %f", DRV_MAX_SPEED, 1, 10});
            break;
        case 7:
            twk_gear_values({"Racer Acceleration Menu", "Acceleration gear %d: %f",
                             DRV_ACCELERATION, 0.01f, 0});
            break;
        case 8:
        case 9:
            // On the menu drawn again, so that a refusal stays in sight.
            draw_racer_main();
            scale_speeds(item == 8 ? 1.05f : 0.95f);
            // Skips the redraw at the end of the loop, which would clear the message scale_speeds
            // may just have written.
            continue;
        default:
            break;
        }
        draw_racer_main();
    }
    pass_on_quit();
}

void twk_check_keys()
{
    // Keys are read here with key_is_down and not down(), so a normal race frame neither sleeps
    // nor takes window messages out of the queue.
    if (!g_tweak_mode) return;
    if (key_is_down(vk::CONTROL) && key_is_down(vk::SPACE) && key_is_down('C')) twk_physics_menu();
    if (key_is_down(vk::CONTROL) && key_is_down(vk::SPACE) && key_is_down('R')) twk_racer_menu();
}
