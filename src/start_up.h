// The program's start-up.
#pragma once

namespace vornik {

// Reads the command line, registers the platform facilities and the setup
// step, builds the context and the platform, and runs the event loop. Never
// returns: the process ends in the loop or on a fatal start-up failure.
[[noreturn]] void shell_main();

} // namespace vornik
