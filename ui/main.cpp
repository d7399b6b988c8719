/*
 * Swaps in a message handler only while QApplication is constructed, then shows the window and
 * runs the event loop.
 */
#include <QApplication>
#include <QIcon>

#include "calc/sample.h"
#include "qtshared/display_check.h"
#include "ui/korvela.h"

namespace {
constexpr char kProgram[] = "korvela";
}  // namespace

int main(int argc, char* argv[]) {
    korvela::qtshared::PreviousHandler() =
        qInstallMessageHandler(korvela::qtshared::StartupMessages<kProgram>);
    QApplication app(argc, argv);
    qInstallMessageHandler(korvela::qtshared::PreviousHandler());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.korvela"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/korvela.png")));

    // Declared before the window, which keeps a reference to it, so the state outlives the window.
    korvela::SampleState state;
    TKorvelp Korvelp(state);
    Korvelp.show();
    return QApplication::exec();
}
