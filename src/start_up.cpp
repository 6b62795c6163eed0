#include "start_up.h"

#include "app_context.h"
#include "arguments.h"
#include "fatal.h"
#include "setup.h"
#include "window_handlers.h"

#include "platform/builder.h"
#include "web/asset_table.h"

#include <cstdlib>
#include <memory>

namespace vornik {

void shell_main()
{
    bool start_hidden = has_hidden_argument(process_arguments());

    platform::AppBuilder builder;
    builder.single_instance(on_second_instance)
        .window_state({ { "buddy" }, ".window-state.json" })
        .opener()
        .autostart({ "--hidden" })
        .setup([start_hidden](platform::Application& app) {
            // A failure goes back to the platform, which stops the process
            // with "Failed to setup app: error encountered during setup
            // hook: <error>".
            return setup_shell(app, start_hidden);
        });

    auto asset_table = std::make_unique<platform::EmbeddedAssetTable>(make_embedded_asset_table());
    auto context = load_app_context(std::move(asset_table));

    auto app = std::move(builder).build(std::move(context));
    if (!app)
        stop_with_message("error while running Vornik", app.error().message);
    app.value()->run(on_run_event);
    // The compiler does not carry [[noreturn]] through a virtual call.
    std::abort();
}

} // namespace vornik
