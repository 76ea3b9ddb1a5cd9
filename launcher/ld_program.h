// What the launcher does outside its dialogs: message boxes, starting the
// game and the settings program and waiting for them, starting and ending
// the movie player, and the files of the current directory.
#pragma once
#include <functional>
#include <string>

namespace ld
{
// The caption of the launcher's message boxes: the application's name.
constexpr const char* k_app_name = "Q8XDemoApp";

enum class MessageIcon
{
    none,
    hand,
};
// Writes "caption: text" on stderr and shows FLTK's message box once the
// dialog has opened the display. Tests install a hook instead.
void message_box(const std::string& caption, const std::string& text,
                 MessageIcon icon = MessageIcon::none);
using MessageHook = std::function<void(const std::string& caption, const std::string& text)>;
void set_message_hook(MessageHook hook);
// Whether the message boxes may open windows (set once the display is open).
void set_message_windows(bool on);

// `name` in the current directory (of any length), through the file resolver.
std::string current_dir_file(const char* name);

// The message for a failed process start, by the error number; null for an
// error that shows nothing. A file that is there but not executable is shown
// as a file that is not executable.
const char* start_error_text(int error_number);

// Starts `path` with the argument list of the file name alone (`name`) and
// waits for it to end; its exit code is not looked at. 0, or the error
// number of the start.
int spawn_and_wait(const std::string& path, const std::string& name);

// Starts the movie player on `movie` and returns at once, without waiting
// for its window: false when the player could not be started. Should the
// player find later that it cannot play the movie, `on_failed` runs among
// the dialog's events. The player ends with the launcher: by
// end_movie_players, or by the system when the launcher ends otherwise.
bool start_movie_player(const std::string& movie, std::function<void()> on_failed);
// Closes every movie window still open and waits until its player has ended.
void end_movie_players();
// Players started and not yet seen to end (tests).
int movie_players_running();
// Where the player is: beside the launcher's own program file, or where a
// test puts it (empty: beside the launcher again).
std::string movie_player_path();
void set_movie_player_path(const std::string& path);
} // namespace ld
