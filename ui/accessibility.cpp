/*
 * Replaces Qt's accessible interface for plain QWidget containers and StatusLabel with one that
 * filters children. Qt calls Factory with class names, and a null answer leaves the choice to the
 * other factories and Qt's defaults. Child count, lookup and index all go through VisibleChildren,
 * so the three agree on numbering.
 */
#include "ui/accessibility.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

namespace korvela::ui {
namespace {

bool IsHidden(const QObject* object) {
    return object->property(kAccessibleHidden).toBool();
}

// Keeps the order of children(). Child windows such as dialogs are skipped, since they are
// top-level and not part of this widget's content.
QList<QWidget*> VisibleChildren(const QWidget* widget) {
    QList<QWidget*> children;
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child != nullptr && !child->isWindow() && !IsHidden(child)) {
            children.append(child);
        }
    }
    return children;
}

// A widget whose accessible children leave out the hidden ones, and which may
// carry a role of its own.
class FilteredWidget : public QAccessibleWidget {
public:
    FilteredWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return static_cast<int>(VisibleChildren(widget()).size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = VisibleChildren(widget());
        return index >= 0 && index < children.size()
                   ? QAccessible::queryAccessibleInterface(children.at(index))
                   : nullptr;
    }

    // With children A, hidden B and C, C has index 1 and B gives -1, because indexOf does not find
    // it.
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child == nullptr ? -1
                                : static_cast<int>(VisibleChildren(widget()).indexOf(
                                      qobject_cast<QWidget*>(child->object())));
    }

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        // A name set with setAccessibleName wins; the label's own text is only the fallback, which
        // QAccessibleWidget does not supply itself.
        if (t == QAccessible::Name && text.isEmpty()) {
            if (const auto* label = qobject_cast<const QLabel*>(widget())) {
                text = label->text().trimmed();
            }
        }
        return text;
    }
};

// Children are filtered when they are asked for, so a piece hidden after its
// parent's interface was made is still left out.
QAccessibleInterface* Factory(const QString& key, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    if (key == QLatin1String("korvela::ui::StatusLabel")) {
        return new FilteredWidget(widget, QAccessible::StatusBar);
    }
    // Qt tries the base class names too when a derived class gets no interface, so the exact class
    // is compared to leave other widgets their own roles.
    if (key == QLatin1String("QWidget") &&
        widget->metaObject()->className() == QByteArrayLiteral("QWidget")) {
        return new FilteredWidget(widget, QAccessible::Client);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibility() {
    // The static's initialiser runs once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void AnnounceNameChange(QWidget* widget) {
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

}  // namespace korvela::ui
