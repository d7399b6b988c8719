/*
 * Finds the limits a window works with and lets the user pick another file. RememberedLimits reads
 * the path held in QSettings, or the user's own file where none is held, and falls back to the
 * defaults with a spoken reason when the read is refused. ChooseLimits writes that same setting,
 * so a choice made in one session is what RememberedLimits finds in the next.
 */
#include "qtshared/limitsfile.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

namespace korvela::qtshared {
namespace {

const QString kKey = QStringLiteral("limits/file");

QString Tr(const char* text) {
    return QCoreApplication::translate("Limits", text);
}

}  // namespace

// A remembered file that no longer reads stays remembered: the setting is not cleared here, so the
// next start tries it again.
ChosenLimits RememberedLimits() {
    const QString remembered = QSettings().value(kKey).toString();
    const QString path =
        remembered.isEmpty() ? QString::fromStdString(cycle::UserLimitsPath()) : remembered;
    // The user's own file is read as the command reads it: none is the
    // defaults, a link to one that is gone is said.
    const cycle::Result<cycle::Limits> read =
        remembered.isEmpty() ? cycle::UserLimits() : cycle::ReadLimitsFile(path.toStdString());
    // Defaults come back with an empty path, so that no window names a file that does not exist.
    if (read && remembered.isEmpty() && !QFileInfo::exists(path)) {
        return {*read, {}, {}};
    }
    if (!read) {
        return {cycle::DefaultLimits(),
                {},
                Tr("The limits in %1 are not used: %2. The defaults are.")
                    .arg(path, QString::fromStdString(read.refusal().reason))};
    }
    return {*read, path, {}};
}

std::optional<ChosenLimits> ChooseLimits(QWidget* parent) {
    const QString path = QFileDialog::getOpenFileName(
        parent, Tr("Limits"), QString::fromStdString(cycle::UserLimitsPath()),
        Tr("Limits files (*.conf *.txt);;All files (*)"));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    const cycle::Result<cycle::Limits> read = cycle::ReadLimitsFile(path.toStdString());
    if (!read) {
        QMessageBox::warning(parent, Tr("Limits"),
                             Tr("These limits are not used:\n%1")
                                 .arg(QString::fromStdString(read.refusal().reason)));
        return std::nullopt;
    }
    QSettings().setValue(kKey, path);
    return ChosenLimits{*read, path, {}};
}

}  // namespace korvela::qtshared
