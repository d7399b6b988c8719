#pragma once

#include <QPalette>
#include <QWidget>

namespace korvela::qtshared {

// Whether a widget is drawn light on dark, so figures pick colours that read
// on it; `role` is the background the widget paints.
inline bool IsDark(const QWidget* widget, QPalette::ColorRole role = QPalette::Window) {
    return widget->palette().color(role).lightness() < 128;
}

}  // namespace korvela::qtshared
