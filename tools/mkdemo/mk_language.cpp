// LANGUAGE.INI: the on-screen texts in Dutch, English and German, one per
// text index (the dashboard's labels and messages, the pause and quit panels,
// the finish and game-over screens). Plain ASCII: the bitmap fonts hold no more.
#include "tools/mkdemo/mkdemo.h"
#include "tools/mkdemo/writers.h"

#include <string>

namespace mkdemo
{
namespace
{
// Builds one INI text in memory and hands it to write_file in a single call. A settings block
// comes first, then one section per language, all drawn from the same table, so a given key number
// means the same message in each section. The count below sizes the table, bounds the loop that
// writes the keys and is itself written out as text_count, which keeps the three in step.
constexpr int k_text_count = 56;

// Rows are filled by position, so the field order must match the column order of the table;
// swapping two fields still compiles but puts texts under the wrong language.
struct Text
{
    const char* nl;
    const char* en;
    const char* de;
};

// A row's position is its key in the file: "LADEN" is 0 and "SCHADE" is 55. Inserting or removing
// a row in the middle renumbers all rows after it. Surplus rows fail to compile, but missing ones
// leave null pointers, which must not reach the string concatenation in section().
const Text k_texts[k_text_count] = {
    {"LADEN", "LOADING", "LADEN"},
    {"MAAK JE KLAAR", "GET READY", "MACH DICH BEREIT"},
    {"START!", "GO!", "LOS!"},
    {"VERKEERDE RICHTING", "WRONG WAY", "FALSCHE RICHTUNG"},
    {"SPELER", "PLAYER", "SPIELER"},
    {"COUREUR", "RACER", "RENNFAHRER"},
    {"POLITIE", "POLICE", "POLIZEI"},
    {"VERKEER", "TRAFFIC", "VERKEHR"},
    {"MAXIMUM 50", "SPEED LIMIT 50", "TEMPO 50"},
    {"MAXIMUM 70", "SPEED LIMIT 70", "TEMPO 70"},
    {"MAXIMUM 100", "SPEED LIMIT 100", "TEMPO 100"},
    {"MAXIMUM 120", "SPEED LIMIT 120", "TEMPO 120"},
    {"FLITSPAAL", "SPEED CAMERA", "BLITZER"},
    {"TE HARD", "TOO FAST", "ZU SCHNELL"},
    {"ACHTERVOLGING", "CHASE", "VERFOLGUNG"},
    {"WEGVERSPERRING", "ROADBLOCK AHEAD", "STRASSENSPERRE"},
    {"ONTSNAPT", "YOU GOT AWAY", "ENTKOMMEN"},
    {"GEFINISHT!", "FINISHED!", "IM ZIEL!"},
    {"RACE VOORBIJ", "RACE OVER", "RENNEN VORBEI"},
    {"WINNAAR", "WINNER", "SIEGER"},
    {"TWEEDE", "SECOND", "ZWEITER"},
    {"DERDE", "THIRD", "DRITTER"},
    {"PRIJZENGELD", "PRIZE MONEY", "PREISGELD"},
    {"SCHADE HERSTELD", "DAMAGE REPAIRED", "SCHADEN REPARIERT"},
    {"PAUZE", "PAUSE", "PAUSE"},
    {"Spel gepauzeerd", "Game paused", "Spiel angehalten"},
    {"Druk op een toets om verder te gaan", "Press any key to continue",
     "Beliebige Taste zum Weiterfahren"},
    {"RACE STOPPEN?", "QUIT RACE?", "RENNEN BEENDEN?"},
    {"Wil je echt stoppen?", "Do you really want to stop?", "Willst du wirklich aufhoeren?"},
    {"J = ja   N = nee", "Y = yes   N = no", "J = ja   N = nein"},
    {"TURBO", "TURBO", "TURBO"},
    {"NIEUW RONDERECORD!", "NEW LAP RECORD!", "NEUER RUNDENREKORD!"},
    {"NIEUW RACERECORD!", "NEW RACE RECORD!", "NEUER RENNREKORD!"},
    {"TIJD", "TIME", "ZEIT"},
    {"RONDETIJDEN", "LAP TIMES", "RUNDENZEIT"},
    {"RONDE", "LAP", "RUNDE"},
    {"BESTE", "BEST", "BESTE"},
    {"VORIGE", "LAST", "LETZTE"},
    {"POS", "POS", "POS"},
    {"RONDES", "LAPS", "RUNDEN"},
    {"AUTO TOTAL LOSS", "CAR WRECKED", "AUTO SCHROTT"},
    {"TIJD OM", "OUT OF TIME", "ZEIT ABGELAUFEN"},
    {"AANGEHOUDEN!", "BUSTED!", "VERHAFTET!"},
    {"SPEL AFGELOPEN", "GAME OVER", "SPIEL VORBEI"},
    {"CONTROLEPUNT", "CHECKPOINT", "KONTROLLPUNKT"},
    {"LAATSTE RONDE!", "LAST LAP!", "LETZTE RUNDE!"},
    {"ONKWETSBAAR", "INVULNERABLE", "UNVERWUNDBAR"},
    {"JIJ RIJDT DE POLITIEAUTO", "YOU DRIVE THE POLICE CAR", "DU FAEHRST DAS POLIZEIAUTO"},
    {"GEREPAREERD", "REPAIRED", "REPARIERT"},
    {"EERSTE WAARSCHUWING", "FIRST WARNING", "ERSTE WARNUNG"},
    {"LAATSTE KANS", "LAST WARNING", "LETZTE WARNUNG"},
    {"FLITSPAAL OMVER", "SPEED CAMERA DOWN", "BLITZER UMGEFAHREN"},
    {"RECORD", "RECORD", "REKORD"},
    // The speed panel's labels, in the order of its items: over the turbo
    // gauge, over the speed, over the damage gauge.
    {"TURBO", "TURBO", "TURBO"},
    {"SNELHEID", "SPEED", "TEMPO"},
    {"SCHADE", "DAMAGE", "SCHADEN"},
};

// The pointer to member picks the column, so one loop serves all three languages. With &Text::en,
// row 2 becomes the line "2=GO!".
std::string section(const char* name, const char* Text::*language)
{
    // The leading newline leaves a blank line between this section and whatever was appended
    // before it.
    std::string s = std::string("\n[") + name + "]\n";
    for (int i = 0; i < k_text_count; ++i)
        s += std::to_string(i) + "=" + k_texts[i].*language + "\n";
    return s;
}
} // namespace

// Returns the result of write_file, the only step here that reports failure.
bool write_language_file(const std::string& dir)
{
    // language: 0 NEDERLANDS, 1 ENGELS, 2 DUITS
    std::string s = "[SETTINGS]\nlanguage=1\ntext_count=" + std::to_string(k_text_count) + "\n";
    // Each section name must stay paired with its own column, since nothing checks that they
    // match.
    s += section("NEDERLANDS", &Text::nl);
    s += section("ENGELS", &Text::en);
    s += section("DUITS", &Text::de);
    return write_file(dir, "LANGUAGE.INI", s);
}
} // namespace mkdemo
