#include "platform/facilities/window_state.h"

#include "atomic_file.h"
#include "window_placement.h"

#include <algorithm>
#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

namespace platform {

namespace {

enum class Field { Width, Height, X, Y, PrevX, PrevY, Maximized, Visible, Decorated, Fullscreen };
constexpr size_t field_count = 10;
constexpr std::array<std::string_view, field_count> field_names = {
    "width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible", "decorated", "fullscreen",
};

std::optional<Field> field_named(std::string_view name)
{
    for (size_t i = 0; i < field_count; ++i) {
        if (field_names[i] == name)
            return static_cast<Field>(i);
    }
    return std::nullopt;
}

bool is_unsigned_field(Field field) { return field == Field::Width || field == Field::Height; }
bool is_boolean_field(Field field) { return field >= Field::Maximized; }

// Builds the cache straight from the parser's events, so that a repeated
// key is seen (a tree would keep only one of them) and anything out of form
// stops the parse at once. A key of an entry that is none of the ten is
// skipped with its whole value: another writer may keep more in an entry,
// and that must not cost every remembered window.
class StrictReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    WindowStates states;

    bool null() override { return skip_scalar(); }
    bool boolean(bool value) override
    {
        if (m_skipping)
            return skip_scalar();
        if (!expect_value() || !is_boolean_field(*m_field))
            return false;
        bool& target = boolean_target(*m_field);
        target = value;
        return true;
    }
    bool number_integer(number_integer_t value) override
    {
        if (m_skipping)
            return skip_scalar();
        if (!expect_value() || is_boolean_field(*m_field) || is_unsigned_field(*m_field))
            return false;
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
            return false;
        signed_target(*m_field) = static_cast<int32_t>(value);
        return true;
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (m_skipping)
            return skip_scalar();
        if (!expect_value() || is_boolean_field(*m_field))
            return false;
        if (is_unsigned_field(*m_field)) {
            if (value > std::numeric_limits<uint32_t>::max())
                return false;
            (*m_field == Field::Width ? m_state.width : m_state.height) = static_cast<uint32_t>(value);
            return true;
        }
        if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            return false;
        signed_target(*m_field) = static_cast<int32_t>(value);
        return true;
    }
    bool number_float(number_float_t, const string_t&) override { return skip_scalar(); }
    bool string(string_t&) override { return skip_scalar(); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override
    {
        if (m_skipping)
            return skip_open();
        if (m_depth == 0) {
            m_depth = 1;
            return true;
        }
        if (m_depth == 1 && m_have_label) {
            m_depth = 2;
            m_state = {};
            m_seen = {};
            return true;
        }
        return false;
    }
    bool key(string_t& name) override
    {
        if (m_skipping)
            return true;
        if (m_depth == 1) {
            if (states.contains(name))
                return false;
            m_label = name;
            m_have_label = true;
            return true;
        }
        m_field = field_named(name);
        if (!m_field) {
            m_skipping = true;
            m_skip_depth = 0;
            return true;
        }
        if (m_seen[static_cast<size_t>(*m_field)])
            return false;
        m_seen[static_cast<size_t>(*m_field)] = true;
        return true;
    }
    bool end_object() override
    {
        if (m_skipping)
            return skip_close();
        if (m_depth == 2) {
            if (std::find(m_seen.begin(), m_seen.end(), false) != m_seen.end())
                return false;
            states.emplace(m_label, m_state);
            m_have_label = false;
            m_field.reset();
            m_depth = 1;
            return true;
        }
        m_depth = 0;
        m_done = true;
        return true;
    }
    bool start_array(std::size_t) override { return m_skipping && skip_open(); }
    bool end_array() override { return m_skipping && skip_close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool done() const { return m_done; }

private:
    bool expect_value() const { return m_depth == 2 && m_field.has_value(); }

    // A value of a skipped key: a scalar ends it at once, a container when
    // it closes.
    bool skip_scalar()
    {
        if (!m_skipping)
            return false;
        if (m_skip_depth == 0)
            m_skipping = false;
        return true;
    }
    bool skip_open()
    {
        ++m_skip_depth;
        return true;
    }
    bool skip_close()
    {
        if (--m_skip_depth == 0)
            m_skipping = false;
        return true;
    }

    int32_t& signed_target(Field field)
    {
        switch (field) {
        case Field::X:
            return m_state.x;
        case Field::Y:
            return m_state.y;
        case Field::PrevX:
            return m_state.prev_x;
        default:
            return m_state.prev_y;
        }
    }
    bool& boolean_target(Field field)
    {
        switch (field) {
        case Field::Maximized:
            return m_state.maximized;
        case Field::Visible:
            return m_state.visible;
        case Field::Decorated:
            return m_state.decorated;
        default:
            return m_state.fullscreen;
        }
    }

    int m_depth { 0 };
    bool m_done { false };
    bool m_have_label { false };
    std::string m_label;
    std::optional<Field> m_field;
    bool m_skipping { false };
    size_t m_skip_depth { 0 };
    std::array<bool, field_count> m_seen {};
    WindowState m_state;
};

std::string json_string(std::string_view text)
{
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

constexpr size_t max_file_size = 1 << 20;

} // namespace

std::string serialize_window_states(const WindowStates& states)
{
    if (states.empty())
        return "{}";
    std::string out = "{\n";
    size_t index = 0;
    for (const auto& [label, state] : states) {
        out += "  " + json_string(label) + ": {\n";
        auto member = [&](std::string_view name, const std::string& value, bool last) {
            out += "    \"";
            out += name;
            out += "\": ";
            out += value;
            out += last ? "\n" : ",\n";
        };
        auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
        member("width", std::to_string(state.width), false);
        member("height", std::to_string(state.height), false);
        member("x", std::to_string(state.x), false);
        member("y", std::to_string(state.y), false);
        member("prev_x", std::to_string(state.prev_x), false);
        member("prev_y", std::to_string(state.prev_y), false);
        member("maximized", flag(state.maximized), false);
        member("visible", flag(state.visible), false);
        member("decorated", flag(state.decorated), false);
        member("fullscreen", flag(state.fullscreen), true);
        out += ++index == states.size() ? "  }\n" : "  },\n";
    }
    out += "}";
    return out;
}

std::optional<WindowStates> parse_window_states(std::string_view text)
{
    StrictReader reader;
    try {
        if (!nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true) || !reader.done())
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return std::move(reader.states);
}

WindowStates load_window_states(const std::filesystem::path& file)
{
    auto text = read_small_file(file, max_file_size);
    if (!text)
        return {};
    return parse_window_states(text.value()).value_or(WindowStates {});
}

Result<void> save_window_states(const std::filesystem::path& file, const WindowStates& states)
{
    std::error_code error;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (error)
            return make_error("cannot create " + file.parent_path().string() + ": " + error.message());
    }
    remove_leftover_temporaries(file);
    return write_file_atomically(file, serialize_window_states(states), 0666);
}

Result<PhysicalSize> recorded_size(Window& window)
{
    // Where the frame is only a title bar, the inner size is the outer width
    // and the outer height less the title bar. A window manager that also
    // draws side and bottom borders would make the outer size grow the
    // window by them on every save and restore; the inner size is what
    // set_size() applies, so a round trip keeps it.
    return window.inner_size();
}

bool is_on_some_monitor(PhysicalPosition position, PhysicalSize size, const std::vector<Monitor>& monitors)
{
    // Corners are pixels: the last column and row the window covers.
    int64_t left = position.x;
    int64_t top = position.y;
    int64_t right = left + std::max<int64_t>(size.width, 1) - 1;
    int64_t bottom = top + std::max<int64_t>(size.height, 1) - 1;
    const std::array<std::pair<int64_t, int64_t>, 4> corners = { { { left, top }, { right, top }, { left, bottom }, { right, bottom } } };
    for (const auto& monitor : monitors) {
        int64_t monitor_left = monitor.position.x;
        int64_t monitor_top = monitor.position.y;
        int64_t monitor_right = monitor_left + int64_t(monitor.size.width);
        int64_t monitor_bottom = monitor_top + int64_t(monitor.size.height);
        for (auto [x, y] : corners) {
            if (x >= monitor_left && x < monitor_right && y >= monitor_top && y < monitor_bottom)
                return true;
        }
    }
    return false;
}

WindowStateKeeper::WindowStateKeeper(std::vector<std::string> denylist, std::filesystem::path file)
    : m_denylist(std::move(denylist))
    , m_file(std::move(file))
{
}

void WindowStateKeeper::load()
{
    // A save that was killed part-way left its temporary file; the file
    // itself is whole, but one more temporary would pile up per kill.
    remove_leftover_temporaries(m_file);
    WindowStates states = load_window_states(m_file);
    std::lock_guard lock(m_mutex);
    m_cache = std::move(states);
}

bool WindowStateKeeper::is_denied(std::string_view label) const
{
    return std::find(m_denylist.begin(), m_denylist.end(), label) != m_denylist.end();
}

WindowStates WindowStateKeeper::states() const
{
    std::lock_guard lock(m_mutex);
    return m_cache;
}

void WindowStateKeeper::set_states(WindowStates states)
{
    std::lock_guard lock(m_mutex);
    m_cache = std::move(states);
}

static WindowState current_state(Window& window)
{
    WindowState state;
    if (auto size = recorded_size(window)) {
        state.width = size.value().width;
        state.height = size.value().height;
    }
    if (auto position = window.outer_position()) {
        state.x = position.value().x;
        state.y = position.value().y;
    }
    state.maximized = window.is_maximized().value_or(state.maximized);
    state.visible = window.is_visible().value_or(state.visible);
    state.decorated = window.is_decorated().value_or(state.decorated);
    state.fullscreen = window.is_fullscreen().value_or(state.fullscreen);
    return state;
}

// Applies a saved entry; the first failing operation ends it. Answers the
// position that the window was moved to, if it was.
static std::optional<PhysicalPosition> apply(Window& window, const WindowState& state, const std::vector<Monitor>& monitors)
{
    if (!window.set_decorations(state.decorated))
        return std::nullopt;
    PhysicalSize size { state.width, state.height };
    // A window maximized on one display and then sent to another keeps the
    // place it goes back to on the first: it comes back maximized on the
    // display it was on, and goes back to its place moved onto that one.
    PhysicalPosition position = state.maximized
        ? normal_position_on_display_of({ state.prev_x, state.prev_y }, size, { state.x, state.y }, monitors)
        : PhysicalPosition { state.x, state.y };
    std::optional<PhysicalPosition> placed;
    if (is_on_some_monitor(position, size, monitors)) {
        if (!window.set_position(position))
            return std::nullopt;
        placed = position;
    }
    if (!window.set_size(size))
        return placed;
    if (state.maximized && !window.maximize())
        return placed;
    if (!window.set_fullscreen(state.fullscreen))
        return placed;
    if (state.visible) {
        if (!window.show())
            return placed;
        window.set_focus();
    }
    return placed;
}

void WindowStateKeeper::restore(Window& window, const std::vector<Monitor>& monitors)
{
    const std::string label = window.label();
    if (is_denied(label))
        return;

    std::optional<WindowState> saved;
    {
        std::lock_guard lock(m_mutex);
        if (auto entry = m_cache.find(label); entry != m_cache.end() && !entry->second.is_default())
            saved = entry->second;
    }

    // No lock while the window works: its operations may report events that
    // come back here.
    if (!saved) {
        WindowState state = current_state(window);
        {
            std::lock_guard lock(m_mutex);
            m_cache[label] = state;
        }
        window.show();
        window.set_focus();
    } else if (std::optional<PhysicalPosition> placed = apply(window, *saved, monitors)) {
        // The window stands where the restore put it, although a window
        // that is not shown yet reports no move. A maximized one does report
        // its move into the maximized place, which then keeps this position
        // as the previous one for the next restore.
        std::lock_guard lock(m_mutex);
        WindowState& entry = m_cache[label];
        entry.x = placed->x;
        entry.y = placed->y;
    }

    {
        std::lock_guard lock(m_mutex);
        m_cache.try_emplace(label, WindowState {});
    }
    window.add_event_listener([this, &window](const WindowEvent& event) { handle_event(window, event); });
}

void WindowStateKeeper::set_monitors_source(std::function<std::vector<Monitor>()> source)
{
    m_monitors_source = std::move(source);
}

void WindowStateKeeper::handle_event(Window& window, const WindowEvent& event)
{
    const std::string& label = window.label();
    if (is_denied(label))
        return;

    switch (event.kind()) {
    case WindowEvent::Kind::Moved: {
        // A minimized window's place is the window manager's business, and a
        // full-screen one stands where the display is: neither is where the
        // window goes back to.
        if (window.is_minimized().value_or(false))
            return;
        if (window.is_fullscreen().value_or(false)) {
            // Sent to another display, though, the window goes back to its
            // place moved onto that one, as window managers move it: the
            // next session puts it full screen there.
            std::vector<Monitor> monitors = m_monitors_source ? m_monitors_source() : std::vector<Monitor> {};
            std::lock_guard lock(m_mutex);
            auto entry = m_cache.find(label);
            if (entry == m_cache.end())
                return;
            WindowState& state = entry->second;
            PhysicalPosition normal { state.x, state.y };
            PhysicalPosition moved = normal_position_on_display_of(normal, { state.width, state.height }, event.position(), monitors);
            if (moved != normal) {
                state.prev_x = state.x;
                state.prev_y = state.y;
                state.x = moved.x;
                state.y = moved.y;
            }
            return;
        }
        // The previous position is where a maximized window goes back to. A
        // window manager may maximize a window in several steps (frame off,
        // then the move), each reported as a move; while the window is
        // maximized, only the first move away from that place counts.
        bool maximized = window.is_maximized().value_or(false);
        std::lock_guard lock(m_mutex);
        auto entry = m_cache.find(label);
        if (entry == m_cache.end())
            return;
        if (!maximized || !entry->second.maximized) {
            entry->second.prev_x = entry->second.x;
            entry->second.prev_y = entry->second.y;
        }
        entry->second.maximized = maximized;
        entry->second.x = event.position().x;
        entry->second.y = event.position().y;
        return;
    }
    case WindowEvent::Kind::Resized: {
        if (window.is_minimized().value_or(false) || window.is_fullscreen().value_or(false))
            return;
        // A maximized window keeps the size it had before, unless maximizing
        // means nothing for it (no frame, or not resizable).
        bool decorated = window.is_decorated().value_or(true);
        bool resizable = window.is_resizable().value_or(true);
        if (decorated && resizable && window.is_maximized().value_or(false))
            return;
        auto size = recorded_size(window);
        if (!size)
            return;
        std::lock_guard lock(m_mutex);
        auto entry = m_cache.find(label);
        if (entry == m_cache.end())
            return;
        entry->second.width = size.value().width;
        entry->second.height = size.value().height;
        return;
    }
    case WindowEvent::Kind::CloseRequested: {
        WindowState state;
        {
            std::lock_guard lock(m_mutex);
            auto entry = m_cache.find(label);
            if (entry == m_cache.end())
                return;
            state = entry->second;
        }
        refresh(window, state);
        std::lock_guard lock(m_mutex);
        m_cache[label] = state;
        return;
    }
    default:
        return;
    }
}

void WindowStateKeeper::refresh(Window& window, WindowState& state)
{
    bool maximized = window.is_maximized().value_or(false);
    bool minimized = window.is_minimized().value_or(false);
    state.maximized = maximized;
    state.fullscreen = window.is_fullscreen().value_or(state.fullscreen);
    state.decorated = window.is_decorated().value_or(state.decorated);
    state.visible = window.is_visible().value_or(state.visible);
    // Size and place are those the window returns to: a full-screen window
    // covers the display, as a maximized one fills its work area.
    if (maximized || minimized || state.fullscreen)
        return;
    if (auto size = recorded_size(window); size && size.value().width > 0 && size.value().height > 0) {
        state.width = size.value().width;
        state.height = size.value().height;
    }
    if (auto position = window.outer_position()) {
        state.x = position.value().x;
        state.y = position.value().y;
    }
}

Result<void> WindowStateKeeper::save(const std::function<Window*(const std::string& label)>& lookup)
{
    WindowStates states = this->states();
    for (auto& [label, state] : states) {
        if (Window* window = lookup(label))
            refresh(*window, state);
    }
    set_states(states);
    return save_window_states(m_file, states);
}

} // namespace platform
