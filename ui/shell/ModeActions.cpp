/*
 * Maps each module's Freeze and Automatic buttons to one boolean parameter through setRecordMode,
 * which skips records whose parameters pointer is null.
 */
#include "ui/shell/ModeActions.h"

namespace ModeActions
{
void setStaticMode (juce::AudioProcessorValueTreeState& parameters, const juce::String& staticParameterId,
                    bool isStatic)
{
    if (auto* parameter = parameters.getParameter (staticParameterId))
        parameter->setValueNotifyingHost (isStatic ? 1.0f : 0.0f);
}

namespace
{
    // Any record type with a parameters pointer fits, and the id picks the parameter.
    template <typename Record>
    void setRecordMode (Record& record, const char* id, bool isStatic)
    {
        if (record.parameters != nullptr)
            setStaticMode (*record.parameters, id, isStatic);
    }
} // namespace

void freeze (AutoEQState& record)
{
    setRecordMode (record, eqStaticId, true);
}
void startAutomatic (AutoEQState& record)
{
    setRecordMode (record, eqStaticId, false);
}
void freeze (CompressorState& record)
{
    setRecordMode (record, compressorStaticId, true);
}
void startAutomatic (CompressorState& record)
{
    setRecordMode (record, compressorStaticId, false);
}
void freeze (LimiterState& record)
{
    setRecordMode (record, loudnessStaticId, true);
}
void startAutomatic (LimiterState& record)
{
    setRecordMode (record, loudnessStaticId, false);
}
} // namespace ModeActions
