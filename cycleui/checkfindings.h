#pragma once

#include <QString>
#include <limits>
#include <optional>
#include <string>

#include "cycle/judgement.h"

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
    // Measured less calculated pH, where a pH was measured and taken, and
    // the temperature both are at.
    std::optional<double> phDeviation;
    double measuredPh = 0;
    double calculatedPh = 0;
    double phTemperatureC = 25;
    double tolerance = 0;
    // What the readings show against the plant's action levels.
    korvela::cycle::Findings findings;
};

// The findings as the check's note says them: the measured pH against the
// calculated one, then each finding at its level.
QString CheckNote(const CheckFindings& findings);
// Whether the note is a warning: a finding at an action level.
bool CheckAlarm(const CheckFindings& findings);
