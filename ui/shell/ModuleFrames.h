#pragma once

#include "engine/processor/AutoEQState.h"
#include "engine/processor/CompressorState.h"
#include "engine/processor/LimiterState.h"
#include "engine/processor/NoiseReductionState.h"
#include "ui/widgets/ModuleEditor.h"

/** The four module frames: each binds a ModuleEditor to one module (its
    content editor, enable parameter, title, icon and switch tooltip) and adds
    nothing else. Built by the editor on the message thread; the frame keeps no
    reference to its record, which the content editor holds. */
class NoiseReductionEditorModule : public ModuleEditor
{
public:
    explicit NoiseReductionEditorModule (NoiseReductionState& state);
};

class CompressorEditorModule : public ModuleEditor
{
public:
    explicit CompressorEditorModule (CompressorState& state);
};

class AutoEQEditorModule : public ModuleEditor
{
public:
    explicit AutoEQEditorModule (AutoEQState& state);
};

class LimiterEditorModule : public ModuleEditor
{
public:
    explicit LimiterEditorModule (LimiterState& state);
};
