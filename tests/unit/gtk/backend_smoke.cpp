// Runs of the real backend under an X server. The driver starts the program
// twice over the same private folders:
//
// 1. The first run builds the platform through the builder (which loads the
//    backend module), makes a window on a local page and one on a data: URL,
//    and checks from the page's side what the bridge answers and which
//    navigations reach the handler. Meanwhile the driver launches a second
//    instance, which must hand over and end at once.
// 2. The second run finds the page's local storage and the window-geometry
//    file that the first run's exit left.
//
//     Xvfb :57 & DISPLAY=:57 ./backend_smoke        (exit 0: every check held)
//
// Skips (status 77) without a display. BACKEND_SMOKE_HOLD=<seconds> keeps the
// windows up that long after the checks, for a screenshot.
#include "bridge_request.h"

#include "platform/builder.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform;

constexpr std::string_view page = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>smoke</title>
<style>body { background: #123; color: #fff; font: 20px sans-serif; }</style></head>
<body><h1>Backend smoke page</h1><p id="state">running</p>
<a id="blank" href="https://blank.invalid/x" target="_blank">new window link</a>
<div id="links"></div>
<script>
const invoke = window[Symbol.for('app-bridge.invoke')];
const results = {};
function settle(name, promise) {
    return promise.then(value => { results[name] = 'ok:' + JSON.stringify(value); },
                        error => { results[name] = 'err:' + String(error); });
}
async function main() {
    results.enumerable = String(Object.keys(window).some(k => k.includes('invoke')));
    results.stored = String(localStorage.getItem('smoke'));
    localStorage.setItem('smoke', 'kept');
    results.has_invoke = typeof invoke;
    await settle('name', invoke('plugin:app|name'));
    await settle('version', invoke('plugin:app|version'));
    await settle('identifier', invoke('plugin:app|identifier'));
    await settle('unknown_plugin', invoke('plugin:nothing|x'));
    await settle('no_prefix', invoke('hello'));
    await settle('not_granted', invoke('plugin:window|close'));
    await settle('not_provided', invoke('plugin:window|activity_name'));
    await settle('inner_size', invoke('plugin:window|inner_size'));
    await settle('labels', invoke('plugin:window|get_all_windows'));
    await settle('click_through', invoke('plugin:window|set_ignore_cursor_events', { value: true, label: 'second' }));
    await settle('bad_value', invoke('plugin:window|set_ignore_cursor_events', {}));
    await settle('missing_window', invoke('plugin:window|show', { label: 'nope' }));
    await settle('bundle_type', invoke('plugin:app|bundle_type'));
    await settle('multiple_windows', invoke('plugin:app|supports_multiple_windows'));
    await settle('missing_component', invoke('plugin:event|emit', { event: 'x' }));
    await settle('title', invoke('plugin:window|title'));
    await settle('theme', invoke('plugin:window|theme'));
    await settle('main_on_top', invoke('plugin:window|is_always_on_top'));
    await settle('second_on_top', invoke('plugin:window|is_always_on_top', { label: 'second' }));
    await settle('main_maximizable', invoke('plugin:window|is_maximizable'));
    await settle('second_maximizable', invoke('plugin:window|is_maximizable', { label: 'second' }));
    await settle('closable', invoke('plugin:window|is_closable'));
    await settle('minimizable', invoke('plugin:window|is_minimizable'));
    await settle('enabled', invoke('plugin:window|is_enabled'));
    await settle('focused', invoke('plugin:window|is_focused'));
    await settle('scale', invoke('plugin:window|scale_factor'));
    await settle('second_position', invoke('plugin:window|outer_position', { label: 'second' }));
    await settle('monitors', invoke('plugin:window|available_monitors'));
    await settle('primary', invoke('plugin:window|primary_monitor'));
    await settle('current', invoke('plugin:window|current_monitor'));
    await settle('at_origin', invoke('plugin:window|monitor_from_point', { x: 0, y: 0 }));
    await settle('far_away', invoke('plugin:window|monitor_from_point', { x: -100000, y: -100000 }));
    await settle('cursor', invoke('plugin:window|cursor_position'));
    await settle('toggle_fixed', invoke('plugin:window|internal_toggle_maximize', { label: 'second' }));
    // The link-opening facility's click rules: which clicks it takes (it
    // prevents their default action) and which it leaves alone. This
    // listener runs after the platform's, on the same target and phase.
    const clicks = [
        ['https://a.invalid/', '_blank', {}, true],
        ['mailto:someone@example.com', '_blank', {}, true],
        ['tel:+123', '', { ctrlKey: true }, true],
        ['http://a.invalid/', '', { shiftKey: true }, true],
        ['https://a.invalid/', '', {}, false],
        ['https://a.invalid/', '_self', { altKey: false }, false],
        ['https://a.invalid/', '_blank', { metaKey: true }, false],
        ['https://a.invalid/', '_blank', { altKey: true }, false],
        ['https://a.invalid/', '_blank', { button: 1 }, false],
        ['ftp://a.invalid/', '_blank', {}, false],
        ['javascript:void 0', '_blank', {}, false],
    ];
    const seen = [];
    const record = event => { seen.push(event.defaultPrevented); event.preventDefault(); };
    window.addEventListener('click', record);
    const holder = document.getElementById('links');
    for (const [href, target, keys] of clicks) {
        const link = document.createElement('a');
        link.href = href;
        if (target)
            link.target = target;
        const inner = document.createElement('span');
        link.appendChild(inner);
        holder.appendChild(link);
        inner.dispatchEvent(new MouseEvent('click', Object.assign({ bubbles: true, cancelable: true, button: 0 }, keys)));
        link.remove();
    }
    // A base element's target counts for links without their own.
    const base = document.createElement('base');
    base.target = '_blank';
    document.head.appendChild(base);
    const plain = document.createElement('a');
    plain.href = 'https://a.invalid/based';
    holder.appendChild(plain);
    plain.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    base.remove();
    plain.remove();
    window.removeEventListener('click', record);
    const expected = clicks.map(c => c[3]).concat([true]);
    results.opener_clicks = seen.length === expected.length && seen.every((v, i) => v === expected[i])
        ? 'as expected' : 'got ' + JSON.stringify(seen);
    // A sub-frame navigation reaches the handler too.
    const frame = document.createElement('iframe');
    frame.src = 'https://frame.invalid/sub';
    document.body.appendChild(frame);
    // A sub-frame of another origin (here an opaque one) is named by its own
    // origin, not by the page that holds it: its call is refused.
    const opaque = document.createElement('iframe');
    opaque.src = 'data:text/html,<script>window[Symbol.for("app-bridge.invoke")]("plugin:app|name").then('
        + 'v => parent.postMessage("ok:" + v, "*"), e => parent.postMessage("err:" + e, "*"));</' + 'script>';
    const framed = new Promise(resolve => window.addEventListener('message', e => resolve(String(e.data)), { once: true }));
    document.body.appendChild(opaque);
    results.opaque_frame = await Promise.race([framed, new Promise(r => setTimeout(() => r('timeout'), 5000))]);
    // New windows are never made.
    results.window_open = String(window.open('https://popup.invalid/') === null);
    document.getElementById('blank').click();
    await new Promise(r => setTimeout(r, 500));
    document.getElementById('state').textContent = 'done';
    location.href = 'https://report.invalid/?' + encodeURIComponent(JSON.stringify(results));
}
main();
</script></body></html>
)HTML";

// Asset table holding a single entry, the page above under the key "/index.html".
class SmokeAssets final : public AssetProvider {
public:
    // Returns a fresh copy of the page's bytes for "/index.html" and nullopt for any other key, so
    // every other local path finds no asset.
    std::optional<std::vector<uint8_t>> lookup(std::string_view key) const override
    {
        if (key != "/index.html")
            return std::nullopt;
        return std::vector<uint8_t>(page.begin(), page.end());
    }
    // Visits the one entry with a span over the string literal's static storage, so nothing is
    // copied and the span stays valid.
    void iterate(const std::function<void(std::string_view, std::span<const uint8_t>)>& visit) const override
    {
        visit("/index.html", std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size()));
    }
    // No content-security hashes for any page.
    std::vector<std::string_view> csp_hashes_for_page(std::string_view) const override { return {}; }
};

// Guards the navigation lists, the report and the second-launch data. Navigation and hand-over
// callbacks write them, and the checking worker thread reads them.
std::mutex s_mutex;
// Full hrefs passed to the main window's navigation handler, in order of arrival, including the
// refused ones.
std::vector<std::string> s_main_navigations;
std::vector<std::string> s_second_navigations;
// Stays empty until the report navigation arrives; the worker waits for it to become non-empty.
std::string s_report;
// Arguments of a later launch as the single-instance callback got them. For the driver's second
// launch these are argv[0], "--app", "second-launch" and "extra argument", which is four entries.
std::vector<std::string> s_second_launch;
bool s_second_launch_seen = false;
// Count of failed checks, printed at the end and turned into the exit status.
int s_failures = 0;

// Prints one line per check, "ok  " or "FAIL" followed by its description, and counts failures
// without stopping.
void check(bool condition, const std::string& what)
{
    std::printf("%s %s\n", condition ? "ok  " : "FAIL", what.c_str());
    if (!condition)
        ++s_failures;
}

// Matches by prefix, because the handlers store full hrefs. The prefix "data:text/html" matches
// the second window's whole data URL.
bool contains(const std::vector<std::string>& list, std::string_view prefix)
{
    for (const std::string& item : list) {
        if (item.starts_with(prefix))
            return true;
    }
    return false;
}

// Returns "<missing>" for an absent key, which equals no expected value, so the check fails.
std::string field(const std::string& report, const std::string& name)
{
    // The report is flat JSON of strings: find "name":"value".
    std::string key = "\"" + name + "\":\"";
    size_t start = report.find(key);
    if (start == std::string::npos)
        return "<missing>";
    // Reads up to the first unescaped quote and drops one level of backslash escaping. For the
    // value ok:\"Smoke\", each backslash is skipped and the quote after it is kept, giving
    // ok:"Smoke". A trailing lone backslash is kept as is.
    start += key.size();
    std::string value;
    for (size_t i = start; i < report.size() && report[i] != '"'; ++i) {
        if (report[i] == '\\' && i + 1 < report.size())
            ++i;
        value.push_back(report[i]);
    }
    return value;
}

// One identifier per driver run, so that runs at the same time (other build
// folders) never hand over to each other.
std::string bundle_id()
{
    // drive sets BACKEND_SMOKE_ID before it forks, so every child it starts inherits it. This
    // keeps the identifier the same in each run and in drive's own path for the geometry file.
    if (const char* id = std::getenv("BACKEND_SMOKE_ID"))
        return id;
    // Used when a run with --app is started by hand, without the driver.
    return "org.example.backend-smoke";
}

// Makes a fresh folder and points the three XDG variables at subfolders of it. Children started
// afterwards inherit the variables, so all runs share the same storage and configuration, apart
// from the rest of the system.
std::string make_private_folders()
{
    char base[] = "/tmp/backend-smoke-XXXXXX";
    // mkdtemp replaces the XXXXXX in place with a unique suffix. If it fails there is nowhere to
    // put the state, so the driver exits with status 1.
    if (!mkdtemp(base))
        std::exit(1);
    std::string root = base;
    for (const char* folder : { "/data", "/cache", "/config" })
        std::filesystem::create_directory(root + folder);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    return root;
}

// Starts another run of this same program. Executing /proc/self/exe works whatever path argv[0]
// holds, and argv[0] is still passed through as self.
pid_t start(const char* self, std::vector<std::string> arguments, const char* error_file = nullptr)
{
    pid_t pid = fork();
    if (pid == 0) {
        // With an error_file, the child's standard error goes to that file before exec, so the
        // driver can read the message later. If the file cannot be opened, the child ends with
        // 127.
        if (error_file && !freopen(error_file, "w", stderr))
            _exit(127);
        // The pointers point into the child's own copy of arguments, which stays alive until execv
        // replaces the process.
        std::vector<char*> argv { const_cast<char*>(self) };
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        // Reached only if execv fails. _exit skips the atexit handlers and stdio flushing
        // inherited from the parent.
        _exit(127);
    }
    return pid;
}

// Turns a wait status into a shell-style number: an exit gives its own status, and death by a
// signal gives 128 plus the signal number. An abort therefore reads as 128 + SIGABRT.
int wait_for(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file that cannot be opened gives an empty string, so the checks that search it fail instead of
// throwing.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Starts the runs in a fixed order over one set of folders: the first run, a second launch while
// it is up, a later run that reads what the first left, and a run whose setup fails. Returns 1 if
// any of the driver's checks failed.
int drive(const char* self)
{
    std::string root = make_private_folders();
    // Without a session bus GLib would start one for the display (and the
    // portals with it), which would outlive the test.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // One identifier per driver process, inherited by every child.
    setenv("BACKEND_SMOKE_ID", ("org.example.backend-smoke-" + std::to_string(getpid())).c_str(), 1);
    // Path at which the first instance is expected to listen, built from the same pid. The driver
    // polls for it and removes it at the end.
    std::string socket = "/tmp/org_example_backend_smoke_" + std::to_string(getpid()) + "_si.sock";

    pid_t first = start(self, { "--app", "first" });
    // The first instance listens before it loads the toolkit; a launch made
    // once the socket is there must hand over.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits at most 20 seconds. If the socket never shows up, the driver goes on anyway, and the
    // hand-over check then decides.
    while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto launched = std::chrono::steady_clock::now();
    // Waits for this launch alone. A status of 0 while the first run is still up means it handed
    // over its arguments instead of running its own windows.
    int second_status = wait_for(start(self, { "--app", "second-launch", "extra argument" }));
    double second_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launched).count();
    check(second_status == 0, "a second launch hands over and exits with status 0");
    std::printf("     second launch took %.1f ms\n", second_ms);
    // The first run exits through app.exit with 1 if any of its page or window checks failed, and
    // 0 otherwise.
    check(wait_for(first) == 0, "the first run's checks held");

    // The geometry file lands under XDG_CONFIG_HOME, in a folder named by the per-pid identifier,
    // under the name given to window_state.
    std::string geometry = read_file(std::filesystem::path(root) / "config" / bundle_id() / ".window-state.json");
    check(geometry.find("\"main\"") != std::string::npos, "the exit saved the main window's geometry");
    // "second" is listed in the window_state settings, and that window's geometry is expected not
    // to be written.
    check(geometry.find("\"second\"") == std::string::npos, "the denied window was not saved");

    // Runs as "again", which is not the first run. It expects the stored value "kept" and does not
    // wait for a hand-over.
    check(wait_for(start(self, { "--app", "again" })) == 0, "the second run's checks held");

    std::string errors = root + "/setup-errors.txt";
    // Standard error of this run goes into the private folder, so the setup failure message can be
    // matched.
    int failed_status = wait_for(start(self, { "--app", "fail-setup" }, errors.c_str()));
    check(failed_status == 128 + SIGABRT, "a failing setup hook ends the process abnormally");
    check(read_file(errors).find("Failed to setup app: error encountered during setup hook: deliberate\n") != std::string::npos,
        "a failing setup hook's message reaches standard error");
    // Cleanup errors are ignored so that they cannot change the result.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::filesystem::remove(socket, ignored);
    std::printf("%d failed\n", s_failures);
    return s_failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display no window can be made. 77 is the status the comment at the top gives for a
    // skip.
    if (!std::getenv("DISPLAY")) {
        std::puts("no DISPLAY: skipped");
        return 77;
    }
    // Anything other than "--app" followed by a name makes this process the driver. The driver
    // always starts its children with such a pair.
    if (argc < 3 || std::strcmp(argv[1], "--app"))
        return drive(argv[0]);
    // Only "first" expects an empty store and a hand-over. "fail-setup" makes the setup hook
    // return an error.
    const bool first_run = !std::strcmp(argv[2], "first");
    const bool fail_setup = !std::strcmp(argv[2], "fail-setup");

    AppContext context;
    // Name and version here are what plugin:app|name and plugin:app|version are checked against.
    // The identifier is bundle_id(), which plugin:app|identifier must echo.
    context.settings.identity = { "Smoke", "1.2.3", bundle_id(), std::nullopt, std::nullopt };
    context.package.package_name = "Smoke";
    context.package.package_version = { 1, 2, 3, "", "" };
    context.asset_table = std::make_unique<SmokeAssets>();
    // Local pages of "main" may call these; nothing else is granted.
    for (const char* command : { "plugin:app|name", "plugin:app|version", "plugin:app|identifier", "plugin:nothing|x",
             "plugin:window|inner_size", "plugin:window|get_all_windows", "plugin:window|set_ignore_cursor_events",
             "plugin:window|show", "plugin:window|activity_name", "plugin:opener|open_url", "plugin:app|bundle_type",
             "plugin:app|supports_multiple_windows", "plugin:event|emit", "plugin:window|title", "plugin:window|theme",
             "plugin:window|is_always_on_top", "plugin:window|is_maximizable", "plugin:window|is_closable", "plugin:window|is_minimizable",
             "plugin:window|is_enabled", "plugin:window|is_focused", "plugin:window|scale_factor", "plugin:window|outer_position",
             "plugin:window|available_monitors", "plugin:window|primary_monitor", "plugin:window|current_monitor",
             "plugin:window|monitor_from_point", "plugin:window|cursor_position", "plugin:window|internal_toggle_maximize" }) {
        // Each command gets one grant for local pages in windows whose label matches "main". The
        // data: page of "second" and any opaque frame therefore match no grant.
        // plugin:window|close is left out on purpose, so calling it shows the not-allowed error.
        context.access_control.command_grants[command].push_back(CommandGrant { LocalOrigin {}, { GlobPattern { "main" } }, {}, std::nullopt });
    }

    AppBuilder builder;
    // Records the arguments of a launch that handed over. The worker of the first run waits for
    // s_second_launch_seen before it checks anything.
    builder.single_instance([](Application&, std::vector<std::string> arguments, std::string) {
               std::lock_guard lock(s_mutex);
               s_second_launch = std::move(arguments);
               s_second_launch_seen = true;
           })
        .window_state({ { "second" }, ".window-state.json" })
        .opener()
        .autostart({ "--hidden" })
        .setup([fail_setup](Application& app) -> Result<void> {
        // Returning the error before any window exists is what makes the driver expect an abort
        // and the message in standard error.
        if (fail_setup)
            return make_error("deliberate");
        WindowSettings main;
        main.label = "main";
        main.title = "Smoke main";
        main.inner_size = { 640, 400 };
        // A minimum size of 320 by 200 limits how far the main window can shrink.
        main.min_inner_size = LogicalSize { 320, 200 };
        main.centered = true;
        main.on_navigation = [](const Url& url) {
            std::string href(url.href());
            std::lock_guard lock(s_mutex);
            s_main_navigations.push_back(href);
            if (href.starts_with("https://report.invalid/")) {
                // The query goes through bridge_command_from_path. An empty result leaves s_report
                // empty, so the worker keeps waiting until its deadline.
                std::optional<std::string> decoded = bridge_command_from_path(std::string(url.query().value_or("")));
                s_report = decoded.value_or("");
                return false;
            }
            return !href.starts_with("https://");
        };
        Result<Window*> main_window = app.create_window(std::move(main));
        if (!main_window)
            return main_window.error();

        WindowSettings second;
        second.label = "second";
        second.title = "Smoke second";
        // The parse result is used without a check. The page draws a translucent disc on a
        // transparent window.
        second.content = *Url::parse("data:text/html,<body style='background:transparent'><div style='background:rgba(200,40,40,.8);width:120px;height:120px;border-radius:60px'></div></body>");
        second.inner_size = { 200, 200 };
        // Logical position 20,20. The worker later expects the physical position to be 20 times
        // the scale factor on each axis.
        second.position = LogicalPosition { 20, 20 };
        // A window that cannot be resized is what makes is_maximizable answer false and the
        // maximise toggle do nothing.
        second.resizable = false;
        second.decorations = false;
        second.shadow = false;
        second.transparent = true;
        second.always_on_top = true;
        second.visible_on_all_workspaces = true;
        second.focused = false;
        // Records and allows every navigation. The worker waits until at least one has arrived,
        // which shows the data: URL went through the handler.
        second.on_navigation = [](const Url& url) {
            std::lock_guard lock(s_mutex);
            s_second_navigations.emplace_back(url.href());
            return true;
        };
        Result<Window*> second_window = app.create_window(std::move(second));
        if (!second_window)
            return second_window.error();
        // A second window with the label "main" must be refused. If it is made, setup fails with
        // this message.
        if (app.create_window(WindowSettings { .label = "main" }))
            return make_error("a second window labelled main was made");
        return {};
    });

    // build consumes the builder and the context. A build error ends this run with status 1 before
    // any window or worker exists.
    Result<std::unique_ptr<App>> built = std::move(builder).build(std::move(context));
    if (!built) {
        std::fprintf(stderr, "error while building: %s\n", built.error().message.c_str());
        return 1;
    }

    // Checks run on a worker thread, which also exercises the hand-over of
    // window operations to the main thread.
    static Application* s_app = nullptr;
    // Waits up to 30 seconds for three things: the report, the hand-over on the first run, and a
    // navigation of the second window. On timeout, _exit(1) ends the process at once without
    // leaving the run loop.
    std::thread([first_run] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            {
                std::lock_guard lock(s_mutex);
                if (!s_report.empty() && (s_second_launch_seen || !first_run) && !s_second_navigations.empty())
                    break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                std::puts("FAIL the page never reported");
                std::fflush(stdout);
                _exit(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The report can arrive before Ready has been handled, so the worker also waits for the
        // application pointer.
        while (!s_app)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Application& app = *s_app;
        std::string report;
        {
            std::lock_guard lock(s_mutex);
            // Copied under the lock so that the many field() calls below read a stable string.
            report = s_report;
        }
        std::printf("report: %s\n", report.c_str());
        check(field(report, "has_invoke") == "function", "the bridge's invoke function is reachable by its symbol");
        check(field(report, "enumerable") == "false", "no global name of the bridge");
        // The first form allows for escaping that field() did not remove. The second is what one
        // level of unescaping gives.
        check(field(report, "name") == "ok:\\\"Smoke\\\"" || field(report, "name") == "ok:\"Smoke\"", "plugin:app|name answers the package name");
        check(field(report, "version").find("1.2.3") != std::string::npos, "plugin:app|version answers 1.2.3");
        check(field(report, "identifier") == "ok:\"" + bundle_id() + "\"", "plugin:app|identifier");
        // The error texts are the platform's own messages and are compared exactly.
        check(field(report, "unknown_plugin") == "err:plugin nothing not found", "an unknown component is refused");
        check(field(report, "no_prefix") == "err:Command hello not found", "a local call without prefix is not found");
        check(field(report, "not_granted") == "err:Command plugin:window|close not allowed by ACL", "a command without a grant is refused");
        // A granted command passes the access check but is still refused, because nothing provides
        // it.
        check(field(report, "not_provided") == "err:Command activity_name not found", "a granted command the platform lacks is not found");
        check(field(report, "inner_size").find("width") != std::string::npos, "plugin:window|inner_size answers a size");
        check(field(report, "labels").find("second") != std::string::npos, "plugin:window|get_all_windows lists both windows");
        check(field(report, "click_through") == "ok:null", "click-through of another window by label");
        check(field(report, "bad_value").starts_with("err:invalid args `value`"), "set_ignore_cursor_events needs its value");
        check(field(report, "missing_window") == "err:window not found", "a label naming no window is refused");
        check(field(report, "bundle_type") == "ok:null", "plugin:app|bundle_type: no bundle format");
        check(field(report, "multiple_windows") == "ok:true", "plugin:app|supports_multiple_windows");
        check(field(report, "missing_component") == "err:plugin event not found", "a granted command of a component the platform lacks");
        check(field(report, "title") == "ok:\"Smoke main\"", "plugin:window|title answers the calling window's title");
        // Either theme is accepted, since the display's setting decides which one is answered.
        check(field(report, "theme") == "ok:\"light\"" || field(report, "theme") == "ok:\"dark\"", "plugin:window|theme");
        check(field(report, "main_on_top") == "ok:false", "the main window is not kept above others");
        check(field(report, "second_on_top") == "ok:true", "the second window is kept above others");
        check(field(report, "main_maximizable") == "ok:true", "a resizable window can be maximised");
        check(field(report, "second_maximizable") == "ok:false", "a fixed-size window cannot be maximised");
        for (const char* name : { "closable", "minimizable", "enabled" })
            check(field(report, name) == "ok:true", std::string("plugin:window|is_") + name);
        check(field(report, "focused") == "ok:true" || field(report, "focused") == "ok:false", "plugin:window|is_focused answers a boolean");
        check(field(report, "scale") == "ok:1", "plugin:window|scale_factor");
        // The page asked by label, so this is the second window's position as seen from the main
        // window's call.
        check(field(report, "second_position") == "ok:{\"x\":20,\"y\":20}", "plugin:window|outer_position of another window by label");
        check(field(report, "monitors").starts_with("ok:[{") && field(report, "monitors").find("\"workArea\"") != std::string::npos,
            "plugin:window|available_monitors lists the displays");
        check(field(report, "primary").starts_with("ok:{\"name\":"), "plugin:window|primary_monitor");
        // Whole answers are compared, so the current and primary displays must match in name and
        // every other field.
        check(field(report, "current") == field(report, "primary"), "the main window is on the primary display");
        check(field(report, "at_origin") == field(report, "primary"), "the display at 0,0 is the primary one");
        check(field(report, "far_away") == "ok:null", "no display far away");
        check(field(report, "cursor").starts_with("ok:{\"x\":"), "plugin:window|cursor_position");
        check(field(report, "toggle_fixed") == "ok:null", "the maximise toggle leaves a fixed-size window alone");
        check(field(report, "window_open") == "true", "window.open makes no window");
        check(field(report, "opener_clicks") == "as expected", "the link-opening facility takes exactly the clicks it should");
        check(field(report, "opaque_frame") == "err:Command plugin:app|name not allowed by ACL", "a sub-frame of an opaque origin is refused");
        if (first_run) {
            check(field(report, "stored") == "null", "local storage starts empty");
            std::lock_guard lock(s_mutex);
            // Four entries: argv[0], "--app", "second-launch" and "extra argument", in that order.
            check(s_second_launch.size() == 4 && s_second_launch[3] == "extra argument", "the second launch's arguments reached the callback");
        } else {
            check(field(report, "stored") == "kept", "local storage survived the previous run");
        }
        {
            std::lock_guard lock(s_mutex);
            // Held for all five checks so the lists cannot change in between.
            check(contains(s_main_navigations, "app://localhost/index.html"), "the local page's navigation reached the handler");
            check(contains(s_main_navigations, "https://frame.invalid/sub"), "a sub-frame navigation reached the handler");
            check(!contains(s_main_navigations, "https://popup.invalid/"), "window.open is no navigation of the window");
            check(!contains(s_main_navigations, "https://blank.invalid/"), "a target=_blank link is no navigation of the window");
            check(contains(s_second_navigations, "data:text/html"), "the data: URL window asked its handler");
        }
        // Looked up from the worker, not the main thread, and checked before any call through
        // them.
        Window* main = app.window("main");
        Window* second = app.window("second");
        check(main && second, "both windows can be looked up from another thread");
        check(app.window("nope") == nullptr, "an unknown label finds nothing");
        if (main && second) {
            auto size = main->inner_size();
            // Larger sizes are accepted, so only the requested 640 by 400 is a lower bound.
            check(size && size.value().width >= 640 && size.value().height >= 400, "the main window has its inner size");
            auto visible = main->is_visible();
            check(visible && visible.value(), "the main window is visible");
            auto resizable = second->is_resizable();
            check(resizable && !resizable.value(), "the second window is not resizable");
            auto decorated = second->is_decorated();
            check(decorated && !decorated.value(), "the second window is undecorated");
            auto position = second->outer_position();
            auto scale = second->scale_factor();
            // With a scale of 1 the expected physical position is 20,20; with a scale of 2 it is
            // 40,40.
            check(position && scale && position.value() == PhysicalPosition { int32_t(20 * scale.value()), int32_t(20 * scale.value()) },
                "the second window sits at its position");
            // value_or(true) after hide, and value_or(false) after show, make a failed visibility
            // query count as a failure.
            check(second->hide() && !second->is_visible().value_or(true), "hide from another thread");
            check(second->show() && second->is_visible().value_or(false), "show from another thread");
            check(second->set_ignore_cursor_events(false).ok(), "click-through off");
        }
        // Keeps the windows up for the given number of seconds before exiting.
        if (const char* hold = std::getenv("BACKEND_SMOKE_HOLD"))
            std::this_thread::sleep_for(std::chrono::seconds(std::atoi(hold)));
        std::printf("%d failed\n", s_failures);
        std::fflush(stdout);
        // Ends the run loop with the exit status the driver reads: 1 if any check failed, 0
        // otherwise.
        app.exit(s_failures ? 1 : 0);
    }).detach();

    // Blocks in the run loop on the main thread. The callback only publishes the application to
    // the worker once it reports Ready.
    built.value()->run([](Application& app, const RunEvent& event) {
        if (event.kind == RunEvent::Kind::Ready)
            s_app = &app;
    });
}
