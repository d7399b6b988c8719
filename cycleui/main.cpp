#include <QApplication>
#include <QIcon>

#include "cycleui/cyclewindow.h"
#include "ui/display_check.h"

namespace {
constexpr char kProgram[] = "korvela-cycle";
}  // namespace

int main(int argc, char* argv[]) {
    korvela::ui::PreviousHandler() = qInstallMessageHandler(korvela::ui::StartupMessages<kProgram>);
    QApplication app(argc, argv);
    qInstallMessageHandler(korvela::ui::PreviousHandler());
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
