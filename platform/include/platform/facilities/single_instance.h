// One instance per user: a second launch hands its working folder and
// arguments to the first instance over a Unix-domain socket and exits.
//
// Order of use at start-up, before any toolkit is initialised:
//
//     auto path = single_instance::socket_path_from_environment(bundle_id);
//     switch (single_instance::hand_over(path, single_instance::launch_message())) {
//     case HandOver::Sent:       _exit(0);                       // the first instance has it
//     case HandOver::NoInstance: listener = Listener::start(path, callback); // may fail: run on without
//     case HandOver::Failed:     break;                          // first instance, no listener
//     }
#pragma once

#include "platform/result.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::single_instance {

// The socket's file name: the identifier with every "." and "-" replaced by
// "_", then "_si.sock".
std::string socket_file_name(std::string_view bundle_id);

// True when `folder` can hold the socket where no other user can reach it:
// an absolute path to a directory (symbolic links followed) that this user
// owns, with read, write and search for the owner and no access at all for
// group and others, as the per-user runtime folder must be.
bool is_private_runtime_dir(const std::string& folder);

// Where the socket lies: in `runtime_dir` (normally $XDG_RUNTIME_DIR) when it
// is set, private (above) and short enough for a socket address; otherwise
// in /tmp, which every user shares, so that hand_over() and the listener
// check owners there.
std::string socket_path(std::string_view bundle_id, const char* runtime_dir);

// socket_path() with this process's $XDG_RUNTIME_DIR.
std::string socket_path_from_environment(std::string_view bundle_id);

struct Message {
    std::string working_folder;
    std::vector<std::string> arguments; // argv[0] first
    friend bool operator==(const Message&, const Message&) = default;
};

// The working folder, two zero bytes, then the arguments separated by one
// zero byte each. Text that is not valid UTF-8 is carried with U+FFFD in
// place of each bad sequence.
std::string encode_message(std::string_view working_folder, const std::vector<std::string>& arguments);

// Splits at the first pair of zero bytes into the working folder and the
// rest (without such a pair both are empty), then the rest at every zero
// byte. Never fails; invalid UTF-8 becomes U+FFFD.
Message decode_message(std::string_view bytes);

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD (one per
// maximal ill-formed subpart, as browsers decode).
std::string to_valid_utf8(std::string_view text);

// This process's message: its working folder ("" when it cannot be
// determined) and its arguments as the process received them.
std::string launch_message();

// The listener keeps at most this much of a message. Past it the rest is read
// and thrown away, and the launch is handed over without its contents.
inline constexpr size_t max_message_size = 1 << 20;

// How long the listener waits for one connection to reach its end. A launch
// writes its whole message at once, in well under a millisecond; seconds
// leave room for a loaded machine, and a peer that never writes or closes
// delays the launches queued behind it by no more than that.
inline constexpr std::chrono::milliseconds default_read_deadline { 3000 };

enum class HandOver {
    Sent, // delivered to the first instance: the caller exits with status 0
    NoInstance, // nobody listens (the stale socket file was removed): become the first instance, with a listener
    Failed, // anything else: become the first instance without a listener
};

// Connects to the socket at `path` and, if someone answers, sends `message`.
// Only a socket file owned by this user, served by a process of this user, is
// trusted; anything else counts as Failed and nothing is removed.
HandOver hand_over(const std::string& path, std::string_view message);

using MessageCallback = std::function<void(Message)>;

// Serves the socket on a thread of its own: accepts one connection after
// another, reads each to its end, decodes it and calls the callback on that
// thread. Every connection from a process of this user is a launch handed
// over and gets its callback: one that runs past the size limit, or that
// has not ended by the read deadline, gets it with an empty message.
// Connections from processes of other users are closed unread.
class Listener {
public:
    // Binds and listens at `path`; fails when binding fails.
    static Result<std::unique_ptr<Listener>> start(const std::string& path, MessageCallback,
        std::chrono::milliseconds read_deadline = default_read_deadline);

    // Stops the thread. The socket file stays: the next launch finds it
    // refusing connections and removes it.
    ~Listener();

    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    struct Impl;

private:
    explicit Listener(std::unique_ptr<Impl>);
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform::single_instance
