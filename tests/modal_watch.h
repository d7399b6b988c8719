#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// Watches for modal dialogs while a test runs. A dialog the test did not ask
// for is closed and recorded, so a stray error box fails the test instead of
// hanging it; an expected one is handed to the test's callback and closed.
class ModalWatch : public QObject {
public:
    ModalWatch() {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &ModalWatch::check);
        m_timer.start();
    }

    // The next modal box goes to `inspect` before it is closed.
    void expect(std::function<void(QMessageBox*)> inspect) { m_expected = std::move(inspect); }

    // Message boxes with one of these texts are closed without complaint.
    void allow(const QStringList& texts) { m_allowed = texts; }

    const QStringList& unexpected() const { return m_unexpected; }
    int allowedSeen() const { return m_allowedSeen; }

private:
    void check() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (m_expected && box != nullptr) {
            auto inspect = std::move(m_expected);
            m_expected = nullptr;
            inspect(box);
        } else if (box != nullptr && m_allowed.contains(box->text())) {
            ++m_allowedSeen;
        } else {
            m_unexpected << (box != nullptr ? box->text() : modal->metaObject()->className());
        }
        modal->close();
    }

    QTimer m_timer;
    std::function<void(QMessageBox*)> m_expected;
    QStringList m_allowed;
    QStringList m_unexpected;
    int m_allowedSeen = 0;
};
