#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <memory>

#include "ui/korvela.h"

// Finds the window's controls by their design names and works them as a user
// would: typing into a box, clicking a button.
class WindowDriver {
protected:
    template <typename T = QWidget>
    T* control(const char* name) const {
        T* widget = m_window->findChild<T*>(QLatin1String(name));
        if (widget == nullptr) {
            qFatal("no control %s", name);
        }
        return widget;
    }

    void typeInto(const char* box, const QString& text) {
        auto* edit = control<QLineEdit>(box);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    void click(const char* button) {
        QTest::mouseClick(control<QAbstractButton>(button), Qt::LeftButton);
    }

    std::unique_ptr<TKorvelp> m_window;
};
