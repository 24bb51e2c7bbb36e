#pragma once

#include "engine/processor/CompressorState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <vector>

/** The compressor's transfer-curve display: the static curve (output over
    input level, -80 .. 0 dB on both axes), a fading trail of the last 64
    measured level pairs and, in static mode, a handle that drags the threshold.

    In automatic mode the curve follows the engine's estimates, in static mode
    the parameters; the knee comes from its parameter in both. The owner's
    timer calls updateFromProcessor; the curve is rebuilt only when the engine
    or a parameter listener reports a change. Message thread only.
*/
class VisualCompressorComponent : public juce::Component
{
public:
    /** The round handle that sets the threshold, in whole dB, from the pointer's
        column on the display. One change gesture per press; a gesture that is
        open when the handle is disabled, hidden or destroyed is ended then. */
    class ThresholdControl : public juce::Component, public juce::TooltipClient
    {
    public:
        /** Message thread. Looks up "compressor_threshold" in the record's parameter tree. */
        explicit ThresholdControl (CompressorState* state);
        ~ThresholdControl() override;

        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;
        juce::String getTooltip() override;
        void enablementChanged() override;
        void visibilityChanged() override;

        /** Set by a press, cleared by a release or when the pointer leaves. */
        bool isDragging = false;
        CompressorState* compressorState;
        juce::Path handlePath;
        juce::RangedAudioParameter* thresholdParameter;

    private:
        /** The display that owns this handle, or nullptr when placed elsewhere. */
        VisualCompressorComponent* display() const;
        void endOpenGesture();

        bool gestureOpen = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThresholdControl)
    };

    /** Message thread. The record belongs to the processor and outlives the display. */
    explicit VisualCompressorComponent (CompressorState* state);
    ~VisualCompressorComponent() override;

    void paint (juce::Graphics& g) override;

    /** Message thread, every tick of the editor's timer: display reset, curve
        rebuild, newest level pair into the trail, handle placement, repaint. */
    void updateFromProcessor();
    /** Output level (dB) for an input level under the current mode's threshold and ratio. */
    float staticCurve (float inputDb) const;
    /** Rebuilds curvePath at the current size. */
    void rebuildCurvePath();
    /** Pixel position of an (input, output) level pair, truncated to whole pixels. */
    juce::Point<float> levelPosition (float inputDb, float outputDb) const noexcept;

    CompressorState* compressorState;
    std::atomic<float>* thresholdValue;
    std::atomic<float>* ratioValue;
    std::atomic<float>* kneeValue;
    std::atomic<float>* staticModeValue;
    ThresholdControl thresholdControl;
    juce::Path curvePath;
    juce::Point<float> currentLevelPoint;
    std::vector<juce::Point<float>> levelTrail;
    int trailPosition = 0;
    int trailLength = 64;
    int trailCount = 0;
    bool needsCurveRebuild = true;

    static constexpr int handleSize = 22;

private:
    bool isAutomaticMode() const noexcept;
    float levelToProportion (float levelDb) const noexcept;
    void pushTrailPoint (juce::Point<float> point) noexcept;
    void drawGridAndAxes (juce::Graphics& g);
    void drawLevelGridLine (juce::Graphics& g, float levelDb);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisualCompressorComponent)
};
