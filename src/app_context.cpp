/*
 * Runs context construction on a dedicated thread with a fixed large stack and blocks until it
 * finishes. load_app_context hands run_on_start_up_thread a lambda that builds the context into an
 * optional living in the caller's frame. It reads that optional only once the thread has been
 * joined.
 */
#include "app_context.h"

#include "fatal.h"

#include <cstring>
#include <optional>
#include <pthread.h>

namespace vornik {

namespace {

void* run_body(void* body)
{
    (*static_cast<const std::function<void()>*>(body))();
    return nullptr;
}

} // namespace

void run_on_start_up_thread(const std::function<void()>& body)
{
    constexpr std::string_view failure = "unable to create thread with 8MiB stack";

    pthread_attr_t attributes;
    if (int error = pthread_attr_init(&attributes))
        stop_with_message(failure, std::strerror(error));
    if (int error = pthread_attr_setstacksize(&attributes, START_UP_THREAD_STACK_SIZE))
        stop_with_message(failure, std::strerror(error));

    pthread_t thread;
    // The const_cast only fits pthread_create's void* parameter; run_body calls the function
    // through a const pointer, and the join below keeps `body` alive for the whole run.
    int error = pthread_create(&thread, &attributes, run_body, const_cast<std::function<void()>*>(&body));
    pthread_attr_destroy(&attributes);
    if (error)
        stop_with_message(failure, std::strerror(error));
    pthread_join(thread, nullptr);
}

platform::AppContext run_app_context_thread(std::unique_ptr<platform::AssetProvider> asset_table)
{
    return build_app_context(std::move(asset_table));
}

platform::AppContext load_app_context(std::unique_ptr<platform::AssetProvider> asset_table)
{
    // The main thread waits for the thread to end before it reads the
    // result, so the two never touch it at the same time.
    std::optional<platform::AppContext> context;
    run_on_start_up_thread([&] {
        context.emplace(run_app_context_thread(std::move(asset_table)));
    });
    return std::move(*context);
}

} // namespace vornik
