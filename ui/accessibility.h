#pragma once

#include <QAccessible>
#include <QLabel>

class QWidget;

// How the window reads to assistive technology where Qt's defaults fall short.
namespace korvela::ui {

// A widget with this property set to true is left out of its parent's
// accessible children: the pieces of a formula that its first piece speaks
// for as a whole ("NH3, ppb" rather than "NH", "3", ", ppb").
inline constexpr char kAccessibleHidden[] = "korvelaAccessibleHidden";

// Installs the interface factory for the hidden pieces and StatusLabel. Safe
// to call more than once; call it before the window is built.
void InstallAccessibility();

// Tells assistive technology that the widget's name changed, so a status
// message is spoken even when its text did not change.
void AnnounceNameChange(QWidget* widget);

// A label that shows the outcome of each command: a status message to
// assistive technology, named by its text. Its own class, because Qt picks an
// accessible interface once, as early as the widget's construction.
class StatusLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
};

}  // namespace korvela::ui
