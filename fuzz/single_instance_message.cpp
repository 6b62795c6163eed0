// The single-instance message decoder on arbitrary bytes: it must never
// crash, its output is valid UTF-8, and encoding what it decoded gives a
// message that decodes to the same thing. The same bytes up to the first zero
// byte, taken as the runtime folder's path, always give a socket path that
// fits a socket address and names the socket's file.
#include "platform/facilities/single_instance.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/un.h>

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

    std::string runtime_dir(bytes.substr(0, bytes.find('\0')));
    std::string path = socket_path("com.veruzeze.desktop", runtime_dir.c_str());
    if (path.size() >= sizeof(sockaddr_un::sun_path) || !path.ends_with("/com_veruzeze_desktop_si.sock"))
        std::abort();
    if (path != "/tmp/com_veruzeze_desktop_si.sock" && !is_private_runtime_dir(runtime_dir))
        std::abort();
    return 0;
}
