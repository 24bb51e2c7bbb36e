#pragma once

/** Filter design of an equaliser band (the value of EQBand::type). */
enum class EQFilterType : int
{
    Unity = 0, // passes the signal unchanged
    HighPass = 1,
    LowShelf = 2,
    Peak = 3,
    HighShelf = 4,
    LowPass = 5,
    Notch = 6,
    BandPass = 7,
    AllPass = 8
};
