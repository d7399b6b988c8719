/*
 * Starts the application: sets its identity, reads the command line, shows the window and, where a
 * file was named, opens it as a trend.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include "cycleui/cyclewindow.h"
#include "qtshared/display_check.h"

namespace {
// An array with static storage, because a string literal cannot be a template argument.
constexpr char kProgram[] = "korvela-cycle";
}  // namespace

int main(int argc, char* argv[]) {
    // Installed before QApplication exists, so that messages from its constructor pass through it;
    // the handler kept here is put back straight after.
    korvela::qtshared::PreviousHandler() =
        qInstallMessageHandler(korvela::qtshared::StartupMessages<kProgram>);
    QApplication app(argc, argv);
    qInstallMessageHandler(korvela::qtshared::PreviousHandler());
    QCoreApplication::setOrganizationName(QStringLiteral("korvela"));
    QCoreApplication::setApplicationName(QStringLiteral("korvela-cycle"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVELA_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Cycle Chemistry"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.korvela.cycle"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/cycle/korvela-cycle.svg")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The cycle chemistry of a sample, and the analyser check over a file of readings."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("A historian export or korvela-calc file to check and draw over time."),
        QStringLiteral("[FILE]"));
    // Ends the program itself for --help, --version or an unknown option, so no window is made
    // then.
    parser.process(app);

    CycleWindow window;
    window.show();
    if (!parser.positionalArguments().isEmpty()) {
        // Only the first file is opened; further arguments are ignored.
        window.openTrend(parser.positionalArguments().constFirst());
    }
    return QApplication::exec();
}
