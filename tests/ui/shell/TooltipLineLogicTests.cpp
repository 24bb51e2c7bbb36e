/*
 * Drives the tooltip-line state machine tick by tick with scripted observations and checks the
 * show, hide or none action that each tick returns. Each Tick in a scenario describes one timer
 * step: the hovered identity and its tip, cumulative click and wheel counters, the pointer's x,
 * the button and window state, and the time elapsed. run feeds the ticks into one Memory. It keeps
 * its own visible flag in step with the returned actions and passes that flag back as the line's
 * visibility. The expectations require a rest of more than 500 ms before a tip shows, and a move
 * of more than 12 px restarts that wait. Clicks, wheel turns and tipless areas hide the line.
 */
#include "ui/shell/TooltipLineLogic.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using TooltipLineLogic::Action;

// Stand-ins for components: only their identity matters to the logic.
const int controlA = 0, controlB = 0, plainArea = 0;
// Each address is a distinct identity for the logic; the stored values are never read.
const void* const A = &controlA;
const void* const B = &controlB;
const void* const plain = &plainArea;

struct Tick
{
    const void* hovered;
    const char* tip;
    Action expected;
    bool enabled = true;
    // These are running totals, so a change from one tick to the next marks a new click or wheel
    // move.
    int clicks = 0; // cumulative desktop counters
    int wheels = 0;
    float x = 100.0f;
    bool buttonDown = false;
    bool otherWindow = false;
    // Each tick moves the clock on by this much; with the default of 123 ms, five ticks span 615
    // ms.
    juce::uint32 afterMs = 123; // time since the previous tick
};

struct Scenario
{
    const char* name;
    bool startVisible;
    std::vector<Tick> ticks;
};

/** Runs ticks from a settled start: the pointer rested at x 100 long ago, the
    line's last hide lies far back, and it shows or hides as the logic says. */
void run (const Scenario& s)
{
    SCOPED_TRACE (s.name);
    TooltipLineLogic::Memory memory;
    // Matches the default x of 100, so the first tick sees no movement.
    memory.lastMousePosition = { 100.0f, 100.0f };
    bool visible = s.startVisible;
    juce::uint32 now = 100000;

    for (size_t i = 0; i < s.ticks.size(); ++i)
    {
        const auto& t = s.ticks[i];
        now += t.afterMs;
        TooltipLineLogic::Observation seen;
        seen.now = now;
        seen.hovered = t.hovered;
        seen.hoveredInOtherWindow = t.otherWindow;
        seen.hoveredEnabled = t.enabled;
        seen.tip = t.tip;
        seen.clickCount = t.clicks;
        seen.wheelCount = t.wheels;
        seen.mousePosition = { t.x, 100.0f };
        seen.buttonDown = t.buttonDown;
        // The line's visibility is the one this loop has tracked from earlier actions.
        seen.lineVisible = visible;

        const auto action = TooltipLineLogic::tick (memory, seen);
        EXPECT_EQ (action, t.expected) << "tick " << i;
        // Only show and hide change the tracked visibility; none leaves it as it was.
        if (action == Action::show)
            visible = true;
        if (action == Action::hide)
            visible = false;
    }
}

constexpr auto none = Action::none;
constexpr auto show = Action::show;
constexpr auto hide = Action::hide;

TEST (TooltipLineLogic, FollowsRestGraceClicksAndDrags)
{
    // In the first scenario the rest is timed from the tick that first sees A: tick 4 comes 492 ms
    // later, which is not more than 500, and tick 5 shows at 615 ms. In the second, 100 to 120 is
    // a 20 px move that restarts the wait, while 160 to 172 is exactly 12 px. The rest therefore
    // runs from the tick at 160 and shows five ticks later, at 220.
    const Scenario scenarios[] = {
        { "a resting pointer gets its tip at the fifth tick (615 ms; 492 is not more than 500)",
          false,
          { { A, "a", none },
            { A, "a", none },
            { A, "a", none },
            { A, "a", none },
            { A, "a", none },
            { A, "a", show },
            { A, "a", none } } },
        { "moves of more than 12 px restart the delay; 12 px exactly count as resting",
          false,
          { { A, "a", none, true, 0, 0, 120 },
            { A, "a", none, true, 0, 0, 140 },
            { A, "a", none, true, 0, 0, 160 },
            { A, "a", none, true, 0, 0, 172 },
            { A, "a", none, true, 0, 0, 184 },
            { A, "a", none, true, 0, 0, 196 },
            { A, "a", none, true, 0, 0, 208 },
            { A, "a", show, true, 0, 0, 220 } } },
        { "a shown tip is replaced at once by the next control's",
          true,
          { { A, "a", show }, { B, "b", show }, { B, "b", none } } },
        { "moving onto an area without a tip hides; within the grace window the next tip shows at once",
          true,
          { { A, "a", show }, { plain, "", hide }, { B, "b", show } } },
        { "after the grace window the rest delay applies again",
          true,
          { { A, "a", show },
            { plain, "", hide },
            { plain, "", none, true, 0, 0, 100, false, false, 600 },
            { B, "b", none },
            { B, "b", none },
            { B, "b", none },
            { B, "b", none },
            { B, "b", none },
            { B, "b", show } } },
        { "a click hides; the same tip returns once the line has been hidden 500 ms",
          true,
          { { A, "a", show },
            { A, "a", hide, true, 1 },
            { A, "a", none, true, 1 },
            { A, "a", none, true, 1 },
            { A, "a", none, true, 1 },
            { A, "a", none, true, 1 },
            { A, "a", show, true, 1 } } },
        { "a wheel move counts as a click, and a turning wheel keeps the tip away",
          true,
          { { A, "a", show },
            { A, "a", hide, true, 0, 1 },
            { A, "a", none, true, 0, 2 },
            { A, "a", none, true, 0, 3 },
            { A, "a", none, true, 0, 4 },
            { A, "a", none, true, 0, 5 },
            { A, "a", none, true, 0, 6 },
            { A, "a", none, true, 0, 6 } } },
        { "a held button keeps the shown tip; after the release the control's tip shows again",
          true,
          { { A, "a", show },
            { A, "", none, true, 1, 0, 100, true },
            { A, "", none, true, 1, 0, 140, true },
            { A, "", none, true, 1, 0, 180, true },
            { A, "a", show, true, 1, 0, 180 } } },
        { "a disabled control gets no tip after resting",
          false,
          { { A, "a", none, false },
            { A, "a", none, false },
            { A, "a", none, false },
            { A, "a", none, false },
            { A, "a", none, false },
            { A, "a", none, false },
            { A, "a", none, false } } },
        { "within the grace window a disabled control's tip still replaces the shown one",
          true,
          { { A, "a", show }, { B, "b", show, false } } },
        { "a tip whose text changes under a resting pointer is replaced at the next tick",
          true,
          { { A, "a", show }, { A, "a2", show } } },
        { "a pointer over another native window changes nothing, the line included",
          true,
          { { A, "a", show }, { B, "b", none, true, 5, 5, 900, false, true }, { A, "a", none } } },
        { "a pointer over no component hides the tip", true, { { A, "a", show }, { nullptr, "", hide } } },
    };
    // Each scenario starts from a fresh Memory, so no state carries over from one to the next.
    for (const auto& s : scenarios)
        run (s);
}

} // namespace
