#include "arguments.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>

namespace vornik {

bool has_hidden_argument(std::span<const std::string> arguments)
{
    return std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return argument == std::string_view("--hidden");
    });
}

std::vector<std::string> process_arguments()
{
    // Each argument ends with a zero byte, so an argument may hold any other
    // byte, invalid UTF-8 included.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string bytes { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };

    std::vector<std::string> arguments;
    size_t begin = 0;
    while (begin < bytes.size()) {
        size_t end = bytes.find('\0', begin);
        if (end == std::string::npos)
            end = bytes.size();
        arguments.emplace_back(bytes, begin, end - begin);
        begin = end + 1;
    }
    return arguments;
}

} // namespace vornik
