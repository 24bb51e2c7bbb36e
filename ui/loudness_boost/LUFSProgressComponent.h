#pragma once

#include "engine/processor/LimiterState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The loudness boost's history graph: the output's short-term loudness over the
    last 100 refreshes as a row of dots on a -36 to -3 dB LUFS scale, and a dashed
    line at the target loudness ("loudness_lufs") that the user drags to change it.

    Message thread only. The owner's timer calls updateHistory once per tick; the
    view has no timer of its own. It reads the engine's LimiterState (which
    outlives every editor) without locks and changes the target only through the
    parameter, inside a change gesture that always balances.
*/
class LUFSProgressComponent : public juce::Component, public juce::TooltipClient
{
public:
    static constexpr int historySize = 100;
    static constexpr float emptyLoudness = -80.0f;

    /** Message thread. The record and its parameter tree must outlive the view. */
    explicit LUFSProgressComponent (LimiterState* state);

    /** Message thread. Ends a drag's gesture if the view dies in the middle of one. */
    ~LUFSProgressComponent() override;

    /** Message thread, once per owner tick: honours a display reset, appends the
        newest published output loudness (or -80 when none was published since the
        last tick) and repaints. Never allocates. */
    void updateHistory();

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override;

    juce::String getTooltip() override;

    // Read-only views for the owner and the tests.
    const std::vector<float>& getHistory() const noexcept { return history; }
    int getNewestIndex() const noexcept { return newestIndex; }
    float getNewestLoudness() const noexcept { return history[(size_t) newestIndex]; }
    int getTargetLineY() const noexcept { return targetLineY; }
    bool isLineHovered() const noexcept { return isHovering; }
    bool isLineDragged() const noexcept { return isDragging; }

private:
    void endOpenGesture();

    LimiterState* limiterState;
    std::vector<float> history;
    int newestIndex = 0;
    int numPoints = historySize;
    std::atomic<float>* targetLoudnessValue = nullptr;
    juce::RangedAudioParameter* targetLoudnessParameter = nullptr;
    bool isDragging = false;
    bool isHovering = false;
    // Whether a change gesture is open. Kept apart from isDragging, which a pointer
    // exit clears while the button may still be held: only a gesture that was begun
    // may be ended, and an open one must end on release, disable and destruction.
    bool gestureOpen = false;
    int targetLineY = 0; // written by paint; the mouse handlers hit-test against it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LUFSProgressComponent)
};
