// The demo data writers. Each writer is written from the file format, not by
// calling the game's readers.
#pragma once
#include <string>

namespace mkdemo
{
// Writes every file of the demo data set into `dir` (created when missing).
// Returns false after printing the reason on a failure.
bool write_all(const std::string& dir);
} // namespace mkdemo
