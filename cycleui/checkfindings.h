#pragma once

#include <QString>
#include <limits>
#include <optional>
#include <string>

// What the analyser check found, as values: the model finds, the check panel
// and the window's summary word it, as a calculator's engine returns codes
// and its window the words.
struct CheckFindings {
    enum class State {
        NoReadings,  // SC or CC not given
        Refused,     // the readings contradict each other: `refusal` says how
        Checked,
    };
    State state = State::NoReadings;
    std::string refusal;
    // Measured less calculated pH, where a pH was measured and taken.
    std::optional<double> phDeviation;
    bool dccMeasured = false;
    // From the conductivities, ppb: the strong acids as chloride (from the
    // DCC) and the carbon dioxide (from CC − DCC, or all of the CC without a
    // DCC).
    double clPpb = std::numeric_limits<double>::quiet_NaN();
    double co2Ppb = std::numeric_limits<double>::quiet_NaN();
};

// The findings as the check's note says them: the measured pH's direction
// first, then what the CC is made of.
QString CheckNote(const CheckFindings& findings);
// Whether the note is a warning: the meter disagrees with the conductivities.
bool CheckAlarm(const CheckFindings& findings);
