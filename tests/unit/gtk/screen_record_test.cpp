/*
 * Drives a ScreenRecord through scripted sequences of asked and reported window changes, and
 * checks what it answers about the window's place, size, and maximized and full-screen states.
 * Each case runs its steps on a fresh record, then gathers the five answers into one Answers value
 * that is compared as a whole. The cases fix the rule the record keeps: before the first map and
 * after a withdrawal, what the app asks counts and server reports are ignored. While mapped,
 * states wait for the server's report, and a new map makes reports count again.
 */
#include "screen_record.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using platform::PhysicalPosition;
using platform::PhysicalSize;
using platform::ScreenRecord;

// One field per query of the record; position and size stay empty until something has given them,
// as the never-mapped case expects.
struct Answers {
    bool on_screen;
    std::optional<PhysicalPosition> position;
    std::optional<PhysicalSize> size;
    bool maximized;
    bool fullscreen;
    friend bool operator==(const Answers&, const Answers&) = default;
};

// Lets gtest print a failed comparison readably; an empty position or size prints nothing.
std::ostream& operator<<(std::ostream& out, const Answers& answers)
{
    out << (answers.on_screen ? "on screen" : "off screen");
    if (answers.position)
        out << " at " << answers.position->x << "," << answers.position->y;
    if (answers.size)
        out << " " << answers.size->width << "x" << answers.size->height;
    return out << (answers.maximized ? " maximized" : "") << (answers.fullscreen ? " full screen" : "");
}

struct RecordCase {
    const char* name;
    std::function<void(ScreenRecord&)> steps;
    Answers expected;
};

// Names each case by its name in test output instead of printing the std::function.
void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

class ScreenRecordTest : public testing::TestWithParam<RecordCase> { };

TEST_P(ScreenRecordTest, AnswersWhatTheWindowHadOnScreen)
{
    ScreenRecord record;
    GetParam().steps(record);
    // Collected into one aggregate so a failure shows every answer at once; the defaulted ==
    // compares field by field.
    Answers answers { record.on_screen(), record.position(), record.size(), record.maximized(), record.fullscreen() };
    EXPECT_EQ(answers, GetParam().expected);
}

// The lambda at the end turns each case's name into the test's suffix, so names must be unique and
// valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenRecordTest,
    testing::Values(
        RecordCase { "never_mapped_knows_nothing", [](ScreenRecord&) {}, { false, std::nullopt, std::nullopt, false, false } },
        // The restore of a hidden start: X keeps the unmapped window at 0,0
        // and reports that when the toolkit resizes it.
        RecordCase { "never_mapped_keeps_the_restore", [](ScreenRecord& r) {
            r.position_asked({ 150, 120 });
            r.size_asked({ 1000, 700 });
            // These reports arrive while unmapped and are expected to leave the asked 150,120 and
            // 1000x700 in place.
            r.position_reported({ 0, 0 });
            r.size_reported({ 200, 200 });
        }, { false, PhysicalPosition { 150, 120 }, PhysicalSize { 1000, 700 }, false, false } },
        RecordCase { "never_mapped_restored_maximized_full_screen", [](ScreenRecord& r) {
            r.maximized_asked(true);
            r.fullscreen_asked(true);
            // A report of neither state before the map does not undo what was asked.
            r.state_reported(false, false);
        }, { false, std::nullopt, std::nullopt, true, true } },
        RecordCase { "on_screen_follows_the_server", [](ScreenRecord& r) {
            r.position_asked({ 150, 120 });
            // Once mapped, the report of 300,200 replaces the 150,120 asked before.
            r.mapped();
            r.position_reported({ 300, 200 });
            r.size_reported({ 1100, 720 });
            // State reports replace each other whole: the later one leaves full screen set and
            // maximized cleared.
            r.state_reported(true, false);
            r.state_reported(false, true);
        }, { true, PhysicalPosition { 300, 200 }, PhysicalSize { 1100, 720 }, false, true } },
        // The window manager grants or refuses: only its report counts.
        RecordCase { "on_screen_states_asked_wait_for_the_report", [](ScreenRecord& r) {
            r.mapped();
            // Asked while mapped, neither state shows until a report gives it.
            r.maximized_asked(true);
            r.fullscreen_asked(true);
        }, { true, std::nullopt, std::nullopt, false, false } },
        RecordCase { "withdrawn_maximized_stays_maximized", [](ScreenRecord& r) {
            r.mapped();
            r.position_reported({ 300, 200 });
            r.state_reported(true, false);
            // This 0,0 report comes while still mapped and counts; the cleared state reported
            // after the withdrawal does not, so maximized stays.
            r.position_reported({ 0, 0 });
            r.withdrawn();
            r.state_reported(false, false);
        }, { false, PhysicalPosition { 0, 0 }, std::nullopt, true, false } },
        RecordCase { "withdrawn_full_screen_stays_full_screen", [](ScreenRecord& r) {
            r.mapped();
            r.state_reported(false, true);
            r.withdrawn();
            r.state_reported(false, false);
        }, { false, std::nullopt, std::nullopt, false, true } },
        // Handed back by the window manager, the withdrawn window moves and
        // changes size without the user.
        RecordCase { "withdrawn_keeps_its_last_place_and_size", [](ScreenRecord& r) {
            r.mapped();
            r.position_reported({ 300, 200 });
            r.size_reported({ 1100, 720 });
            r.withdrawn();
            // Reports after the withdrawal, a few pixels off, are ignored in favour of the last
            // ones from on screen.
            r.position_reported({ 301, 223 });
            r.size_reported({ 1100, 743 });
        }, { false, PhysicalPosition { 300, 200 }, PhysicalSize { 1100, 720 }, false, false } },
        RecordCase { "withdrawn_then_asked", [](ScreenRecord& r) {
            r.mapped();
            r.state_reported(true, true);
            r.withdrawn();
            // Asks after the withdrawal override the states reported on screen; size stays empty
            // since nothing ever gave it.
            r.maximized_asked(false);
            r.fullscreen_asked(false);
            r.position_asked({ 40, 50 });
        }, { false, PhysicalPosition { 40, 50 }, std::nullopt, false, false } },
        RecordCase { "shown_again_follows_the_server_again", [](ScreenRecord& r) {
            r.mapped();
            r.state_reported(true, false);
            r.withdrawn();
            // Mapping again makes reports count once more, so this cleared state undoes the
            // maximized kept across the withdrawal.
            r.mapped();
            r.state_reported(false, false);
            r.position_reported({ 10, 20 });
        }, { true, PhysicalPosition { 10, 20 }, std::nullopt, false, false } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
