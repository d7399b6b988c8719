#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <memory>

#include "modal_watch.h"
#include "ui/korvela.h"

// Opens the window on a fresh sample, finds its controls by their design names
// and works them as a user would: typing into a box, clicking a button. While
// the window is open, a modal dialog nobody expected is closed and recorded.
class WindowDriver {
protected:
    // True once the window is shown and active.
    bool openWindow() {
        m_state = korvela::SampleState();
        m_window = std::make_unique<TKorvelp>(m_state);
        m_window->show();
        m_window->activateWindow();
        const bool active = QTest::qWaitForWindowActive(m_window.get());
        m_modals = std::make_unique<ModalWatch>();
        return active;
    }

    // Closes the window; returns the dialogs that came up unexpected.
    QStringList closeWindow() {
        QStringList unexpected = m_modals->unexpected();
        m_modals.reset();
        m_window.reset();
        return unexpected;
    }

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

    korvela::SampleState m_state;
    std::unique_ptr<TKorvelp> m_window;
    std::unique_ptr<ModalWatch> m_modals;
};
