// The intro movie's player: a window of the movie's size that shows the
// pictures at their time and plays the sound track through the platform
// layer's mixer. Like the movie window it stands for, it stays open on the
// last picture until it is closed; a headless run ends with the movie.
#pragma once
#include <string>

namespace mv
{
// The window's title (string 1 of the launcher's string table).
constexpr const char* k_movie_title = "Zarvex Intro";

struct PlayResult
{
    long pictures = 0;  // pictures shown
    long samples = 0;   // sound frames (left and right) in the track
    bool ended = false; // the last picture was reached and the sound played out
};

// Plays `path`. `ready_fd` (when >= 0) gets "1" once the window shows the
// movie or "0" when it cannot be played; it stays open until the program
// ends, so that its end tells the launcher the window has gone. Returns
// false after writing the reason on stderr when the movie cannot be played.
bool play_movie(const std::string& path, int ready_fd, PlayResult& result);
} // namespace mv
