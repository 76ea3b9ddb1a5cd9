// The demo data writers. Each writer is written from the file format, not by
// calling the game's readers.
#pragma once
#include <string>
#include <vector>

namespace mkdemo
{
// Writes every file of the demo data set into `dir` (created when missing).
// Returns false after printing the reason on a failure.
bool write_all(const std::string& dir);

// Writes `bytes` to DIR/name; false after printing the reason.
bool write_file(const std::string& dir, const std::string& name, const std::string& bytes);
// The names write_file wrote during this write_all, in order.
const std::vector<std::string>& written_files();
} // namespace mkdemo
