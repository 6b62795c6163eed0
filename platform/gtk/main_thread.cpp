#include "main_thread.h"

#include <thread>

namespace platform::gtk {

static std::thread::id s_main_thread;

void adopt_main_thread()
{
    s_main_thread = std::this_thread::get_id();
}

bool is_main_thread()
{
    return std::this_thread::get_id() == s_main_thread;
}

void post_to_main_thread(GSourceFunc function, gpointer data)
{
    // An idle source on the default context, rather than
    // g_main_context_invoke(): the latter runs the function on the calling
    // thread whenever that thread can acquire the context, which is the case
    // before the main loop starts.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, function, data, nullptr);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

} // namespace platform::gtk
