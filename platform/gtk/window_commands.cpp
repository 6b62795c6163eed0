/*
 * Answers the window bridge commands: a table maps each command name to a handler, wrapped so that
 * every command first finds its target window, by the optional "label" argument or else the
 * caller. Handlers check their own arguments, answering 400 with a fixed message when one is
 * missing or of the wrong type, then call the window or the application. A Result they get back
 * goes through reply, which turns a failure into a 500 carrying the error's message and a value
 * into JSON through the as_json overload for its type. The table is built once, on the first call,
 * and shared by every later call.
 */
#include "bridge_commands.h"

#include <algorithm>
#include <optional>

namespace platform::gtk {

using nlohmann::json;

namespace {

// One overload per value type a command answers with; reply picks the overload by the Result's
// value type, so a command returning a new type does not compile without one here.
json as_json(bool value) { return value; }
json as_json(double value) { return value; }
json as_json(const std::string& text) { return text; }
json as_json(PhysicalPosition position) { return { { "x", position.x }, { "y", position.y } }; }
json as_json(PhysicalSize size) { return { { "width", size.width }, { "height", size.height } }; }
// Any theme other than Dark answers "light".
json as_json(Theme theme) { return theme == Theme::Dark ? "dark" : "light"; }

json as_json(const Monitor& monitor)
{
    return {
        { "name", monitor.name.empty() ? json(nullptr) : json(monitor.name) },
        { "position", as_json(monitor.position) },
        { "size", as_json(monitor.size) },
        { "workArea", { { "position", as_json(monitor.work_area_position) }, { "size", as_json(monitor.work_area_size) } } },
        { "scaleFactor", monitor.scale_factor },
    };
}

json as_json(const std::optional<Monitor>& monitor)
{
    // No monitor answers null, which is how current_monitor and primary_monitor say the window or
    // the system has none.
    return monitor ? as_json(*monitor) : json(nullptr);
}

json as_json(const std::vector<Monitor>& monitors)
{
    // Started as an array so that no monitors still sends [] rather than null.
    json list = json::array();
    for (const Monitor& monitor : monitors)
        list.push_back(as_json(monitor));
    return list;
}

json as_json(const std::vector<std::string>& texts) { return texts; }

template<typename T>
BridgeReply reply(const Result<T>& result)
{
    // Any failure answers 500, whatever went wrong, with the error's own message as the text.
    if (!result)
        return bridge_refusal(500, result.error().message);
    return bridge_answer(as_json(result.value()));
}

BridgeReply reply(const Result<void>& result)
{
    if (!result)
        return bridge_refusal(500, result.error().message);
    // A command that only acts answers null on success.
    return bridge_answer(nullptr);
}

BridgeReply invalid_argument(std::string_view command, std::string_view name, std::string_view expected)
{
    // For example: invalid args `value` for command `set_ignore_cursor_events`: expected a
    // boolean.
    return bridge_refusal(400, "invalid args `" + std::string(name) + "` for command `" + std::string(command) + "`: expected " + std::string(expected));
}

bool contains(PhysicalPosition origin, PhysicalSize size, double x, double y)
{
    // Half-open: the left and top edges belong to the monitor, the right and bottom do not, so a
    // point on the border of two side-by-side monitors falls in just one. The sums are taken in
    // double, so a negative origin is not turned unsigned by adding the unsigned size.
    return x >= origin.x && y >= origin.y && x < double(origin.x) + size.width && y < double(origin.y) + size.height;
}

int64_t overlap(int64_t start, int64_t length, int64_t other_start, int64_t other_length)
{
    // The length two spans share, zero when they are apart: start 100 length 200 against 250
    // length 1000 gives min(300, 1250) - max(100, 250) = 50.
    return std::max<int64_t>(0, std::min(start + length, other_start + other_length) - std::max(start, other_start));
}

// The monitor that holds the largest part of the window, or none when the
// window lies on none of them.
Result<std::optional<Monitor>> monitor_of_window(Application& app, Window& window)
{
    Result<PhysicalPosition> position = window.outer_position();
    if (!position)
        return position.error();
    Result<PhysicalSize> size = window.outer_size();
    if (!size)
        return size.error();
    std::optional<Monitor> best;
    // Starting at zero with a strict comparison, a window touching no monitor answers none, and of
    // two monitors holding equal areas the earlier in the list wins.
    int64_t best_area = 0;
    for (const Monitor& monitor : app.monitors()) {
        // Width times height of the shared part, in int64_t so two large overlaps cannot overflow.
        int64_t area = overlap(position.value().x, size.value().width, monitor.position.x, monitor.size.width)
            * overlap(position.value().y, size.value().height, monitor.position.y, monitor.size.height);
        if (area > best_area) {
            best = monitor;
            best_area = area;
        }
    }
    return best;
}

using WindowHandler = BridgeReply (*)(const BridgeCall&, Window& target);

// The window named by `label`, or the calling window.
BridgeCommand on_target(std::string command, WindowHandler handler)
{
    // The name is captured by value so that refusals can quote it after the table's loop has moved
    // on.
    return [command = std::move(command), handler](const BridgeCall& call) {
        Window* target = &call.caller;
        // A missing, null or empty label all mean the caller; a label of any other type answers
        // 400, and a label naming no window answers 500.
        if (auto label = call.arguments.find("label"); label != call.arguments.end() && !label->is_null()) {
            if (!label->is_string())
                return invalid_argument(command, "label", "a string");
            if (!label->get_ref<const std::string&>().empty()) {
                target = call.app.window(label->get_ref<const std::string&>());
                if (!target)
                    return bridge_refusal(500, "window not found");
            }
        }
        return handler(call, *target);
    };
}

BridgeReply monitor_from_point(const BridgeCall& call, Window&)
{
    double point[2] {};
    const char* names[2] { "x", "y" };
    // Both coordinates are required and checked in order, so a call missing both is refused for x.
    for (int i = 0; i < 2; ++i) {
        auto value = call.arguments.find(names[i]);
        if (value == call.arguments.end() || !value->is_number())
            return invalid_argument("monitor_from_point", names[i], "a number");
        point[i] = value->get<double>();
    }
    // The first monitor in the list that holds the point answers; a point on no monitor answers
    // null rather than an error.
    for (const Monitor& monitor : call.app.monitors()) {
        if (contains(monitor.position, monitor.size, point[0], point[1]))
            return bridge_answer(as_json(monitor));
    }
    return bridge_answer(nullptr);
}

BridgeReply set_ignore_cursor_events(const BridgeCall& call, Window& target)
{
    auto value = call.arguments.find("value");
    // Only a JSON boolean is taken; 0 or 1 is refused.
    if (value == call.arguments.end() || !value->is_boolean())
        return invalid_argument("set_ignore_cursor_events", "value", "a boolean");
    return reply(target.set_ignore_cursor_events(value->get<bool>()));
}

// The title bar's double click: maximises or restores a window that can be
// maximised, and leaves any other as it is.
BridgeReply internal_toggle_maximize(const BridgeCall&, Window& target)
{
    Result<bool> maximizable = target.is_maximizable();
    // A failed query answers as its own failure, a 500 with its message.
    if (!maximizable)
        return reply(maximizable);
    // Not maximizable is no error: the click is answered with null and nothing changes.
    if (!maximizable.value())
        return bridge_answer(nullptr);
    Result<bool> maximized = target.is_maximized();
    if (!maximized)
        return reply(maximized);
    return reply(maximized.value() ? target.unmaximize() : target.maximize());
}

} // namespace

const CommandTable& window_commands()
{
    // Capture-free lambdas convert to WindowHandler function pointers, so every entry shares one
    // type with the named handlers.
    static const std::pair<const char*, WindowHandler> handlers[] {
        { "available_monitors", [](const BridgeCall& call, Window&) { return bridge_answer(as_json(call.app.monitors())); } },
        { "current_monitor", [](const BridgeCall& call, Window& target) { return reply(monitor_of_window(call.app, target)); } },
        { "cursor_position", [](const BridgeCall& call, Window&) { return reply(call.app.cursor_position()); } },
        { "get_all_windows", [](const BridgeCall& call, Window&) { return bridge_answer(as_json(call.app.window_labels())); } },
        { "inner_position", [](const BridgeCall&, Window& target) { return reply(target.inner_position()); } },
        { "inner_size", [](const BridgeCall&, Window& target) { return reply(target.inner_size()); } },
        { "internal_toggle_maximize", internal_toggle_maximize },
        { "is_always_on_top", [](const BridgeCall&, Window& target) { return reply(target.is_always_on_top()); } },
        { "is_closable", [](const BridgeCall&, Window& target) { return reply(target.is_closable()); } },
        { "is_decorated", [](const BridgeCall&, Window& target) { return reply(target.is_decorated()); } },
        { "is_enabled", [](const BridgeCall&, Window& target) { return reply(target.is_enabled()); } },
        { "is_focused", [](const BridgeCall&, Window& target) { return reply(target.is_focused()); } },
        { "is_fullscreen", [](const BridgeCall&, Window& target) { return reply(target.is_fullscreen()); } },
        { "is_maximizable", [](const BridgeCall&, Window& target) { return reply(target.is_maximizable()); } },
        { "is_maximized", [](const BridgeCall&, Window& target) { return reply(target.is_maximized()); } },
        { "is_minimizable", [](const BridgeCall&, Window& target) { return reply(target.is_minimizable()); } },
        { "is_minimized", [](const BridgeCall&, Window& target) { return reply(target.is_minimized()); } },
        { "is_resizable", [](const BridgeCall&, Window& target) { return reply(target.is_resizable()); } },
        { "is_visible", [](const BridgeCall&, Window& target) { return reply(target.is_visible()); } },
        { "monitor_from_point", monitor_from_point },
        { "outer_position", [](const BridgeCall&, Window& target) { return reply(target.outer_position()); } },
        { "outer_size", [](const BridgeCall&, Window& target) { return reply(target.outer_size()); } },
        { "primary_monitor", [](const BridgeCall& call, Window&) { return reply(call.app.primary_monitor()); } },
        { "scale_factor", [](const BridgeCall&, Window& target) { return reply(target.scale_factor()); } },
        { "set_focus", [](const BridgeCall&, Window& target) { return reply(target.set_focus()); } },
        { "set_ignore_cursor_events", set_ignore_cursor_events },
        { "show", [](const BridgeCall&, Window& target) { return reply(target.show()); } },
        { "start_dragging", [](const BridgeCall&, Window& target) { return reply(target.start_dragging()); } },
        { "theme", [](const BridgeCall&, Window& target) { return reply(target.theme()); } },
        { "title", [](const BridgeCall&, Window& target) { return reply(target.title()); } },
        { "unminimize", [](const BridgeCall&, Window& target) { return reply(target.unminimize()); } },
    };
    // Built on the first call only; each entry is wrapped by on_target, so every command here
    // takes the optional label.
    static const CommandTable table = [] {
        CommandTable commands;
        for (const auto& [name, handler] : handlers)
            commands.emplace(name, on_target(name, handler));
        return commands;
    }();
    return table;
}

} // namespace platform::gtk
