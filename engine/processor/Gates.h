#pragma once

/** Values that the processor, the modules and the editor's records agree on. */
namespace Metering
{
/** Loudness and level readings at or below this mean "no measurement": the
    processor publishes it while the meters are gated off, the editor's Reset
    publishes it too, and a meter with an empty window reads lower still. */
inline constexpr float noMeasurement = -80.0f;

/** Samples between two publications of a module's levels to its editor. */
inline constexpr int publishInterval = 128;
} // namespace Metering

/** Thresholds on the smoothed speech probability. */
namespace SpeechGate
{
/** Above it the automatic equaliser analyses frames. */
inline constexpr float analysis = 0.5f;
/** Above it the loudness meters measure and the compressor shows its levels. */
inline constexpr float metering = 0.75f;
/** Above it the compressor and the loudness boost update their estimates. */
inline constexpr double estimation = 0.8;
} // namespace SpeechGate
