// The autostart entry read and run by GIO, the desktop-entry reader that
// session managers use, for an executable whose path holds every character
// that Exec quoting must survive.
#include "platform/facilities/autostart.h"

#include "temp_dir.h"

#include <chrono>
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;

namespace {

TEST(XdgAutostartEntry, RunsThroughADesktopEntryReader)
{
    TempDir dir;
    // No "%" here: GIO looks for the program before it turns "%%" back into
    // "%", so it refuses such paths whatever the entry says.
    auto folder = dir / "My \"Apps\" \\ $HOME `id` & 'x' ;|*?#()<>~";
    std::filesystem::create_directory(folder);
    auto executable = folder / "app";
    auto output = dir / "ran";
    write_file(executable, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" + output.string() + "'\n");
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);

    auto entry = dir / "Vornik.desktop";
    write_file(entry, xdg_autostart_entry("Vornik", { executable.string(), "--hidden" }));
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_TRUE(info) << read_file(entry);
    GError* error = nullptr;
    bool launched = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
    g_object_unref(info);
    ASSERT_TRUE(launched) << (error ? error->message : "");

    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (read_file(output).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(read_file(output), executable.string() + "|--hidden|");
}

} // namespace
