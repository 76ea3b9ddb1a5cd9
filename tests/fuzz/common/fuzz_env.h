// The frame every fuzz target runs its loader in: a private folder holding
// links to the demo data (so that a loader finds the files it reads beside
// the fuzzed one), the program's ends (a fatal text, a failed assertion, an
// exit) turned into a clean return of the input, and the streams a loader had
// open when it gave up closed again, as the end of the process would.
#pragma once
#include "tests/fuzz/common/fuzz_pair.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace fuzz
{
enum t_start
{
    START_FILES = 0,   // the folder and the hooks only
    START_DISPLAY = 1, // the system library on the headless 640 x 480 x 16 display
    START_3D = 2,      // and the 3D library with its texture, mesh and object tables
    START_SOUND = 4,   // the sound slots on the headless mixer
};

// Once per process, from LLVMFuzzerInitialize with its arguments. The
// folder changes, so the input paths given are made absolute, and findings
// go into the folder the target was started in unless -artifact_prefix says.
void start(int* argc, char*** argv, int what);

// Runs one input's work. False when the program would have ended there (a
// fatal text or another exit): a clean end of the input, not a finding.
bool run(const std::function<void()>& body);

// Writes a file into the private folder (replacing a link to the demo's).
void write_file(const char* name, std::string_view bytes);
void write_file(const char* name, const std::uint8_t* data, std::size_t size);
// A demo file's bytes (empty when it is missing).
std::string demo_file(const char* name);

// A finding that no sanitizer sees: the input broke a promise of the loader.
[[noreturn]] void broken(const char* what);
} // namespace fuzz
