// Building the application context away from the main thread's stack.
#pragma once

#include "platform/assets.h"
#include "platform/context.h"
#include "vornik/context.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace vornik {

// The body of the start-up thread: builds the context around the table.
platform::AppContext run_app_context_thread(std::unique_ptr<platform::AssetProvider> asset_table);

// The start-up thread's stack, larger than some systems give a new thread by
// default, so that building the context never depends on that default.
inline constexpr size_t START_UP_THREAD_STACK_SIZE = 8 * 1024 * 1024;

// Runs `body` on a new thread with a START_UP_THREAD_STACK_SIZE stack and
// waits for it to end. Stops the process with "unable to create thread with
// 8MiB stack" when the thread cannot be started.
void run_on_start_up_thread(const std::function<void()>& body);

// Runs run_app_context_thread on a thread with an 8 MiB stack and waits for
// it. Stops the process when the thread cannot be started.
platform::AppContext load_app_context(std::unique_ptr<platform::AssetProvider> asset_table);

} // namespace vornik
