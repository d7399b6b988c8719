#pragma once

#include <QString>
#include <optional>

#include "cycle/limits.h"

class QWidget;

// The plant's action levels as both windows keep them: the file chosen with
// File → Limits, remembered between sessions; else the user's own limits
// file; else the defaults.
namespace korvela::qtshared {

struct ChosenLimits {
    cycle::Limits limits;
    QString path;     // the file they came from; empty for the defaults
    QString problem;  // why a remembered or the user's file was not used
};

// The limits a window starts with.
ChosenLimits RememberedLimits();

// Asks for a limits file. A file that reads is remembered and returned; one
// that does not is refused with a message naming its line, and nothing
// changes. Nothing when the user cancels.
std::optional<ChosenLimits> ChooseLimits(QWidget* parent);

}  // namespace korvela::qtshared
