// Carrying work over to the main thread, where GTK and WebKit live. Every
// public operation of the backend goes through on_main_thread(): called on
// the main thread it runs at once, called elsewhere it is queued on the main
// loop and the caller waits for its result.
#pragma once

#include <future>
#include <glib.h>
#include <type_traits>
#include <utility>

namespace platform::gtk {

// Records the calling thread as the main thread (the one that runs GTK).
void adopt_main_thread();
bool is_main_thread();

// Queues `task` on the main loop's context. The task runs on the main thread
// even when the loop has not started yet.
void post_to_main_thread(GSourceFunc, gpointer data);

template<typename Function>
auto on_main_thread(Function&& function) -> std::invoke_result_t<Function&>
{
    using Value = std::invoke_result_t<Function&>;
    if (is_main_thread())
        return function();
    std::packaged_task<Value()> task(std::forward<Function>(function));
    std::future<Value> result = task.get_future();
    post_to_main_thread(
        [](gpointer data) -> gboolean {
            (*static_cast<std::packaged_task<Value()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        &task);
    return result.get();
}

} // namespace platform::gtk
