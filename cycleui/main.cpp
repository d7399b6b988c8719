#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

#include "cycleui/cyclewindow.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("korvela"));
    QCoreApplication::setApplicationName(QStringLiteral("korvela-cycle"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVELA_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Cycle Chemistry"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.korvela.cycle"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/cycle/korvela-cycle.svg")));

    CycleWindow window;
    window.show();
    return QApplication::exec();
}
