// The command line.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace vornik {

// True when one argument, argv[0] included, is exactly "--hidden". Matching
// is byte for byte, so an argument that is not valid UTF-8 simply never
// matches.
bool has_hidden_argument(std::span<const std::string> arguments);

// The process's arguments, argv[0] first, as the kernel recorded them; empty
// when they cannot be read.
std::vector<std::string> process_arguments();

} // namespace vornik
