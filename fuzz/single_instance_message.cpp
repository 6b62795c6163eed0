// The single-instance message decoder on arbitrary bytes: it must never
// crash, its output is valid UTF-8, and encoding what it decoded gives a
// message that decodes to the same thing.
#include "platform/facilities/single_instance.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace platform::single_instance;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Message message = decode_message(bytes);
    if (to_valid_utf8(message.working_folder) != message.working_folder)
        std::abort();
    for (const auto& argument : message.arguments) {
        if (to_valid_utf8(argument) != argument)
            std::abort();
    }
    // A message without arguments has no encoding of its own: "wd\0\0"
    // carries one empty argument.
    if (!message.arguments.empty() && decode_message(encode_message(message.working_folder, message.arguments)) != message)
        std::abort();
    return 0;
}
