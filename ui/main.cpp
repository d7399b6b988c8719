#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

#include "calc/sample.h"
#include "ui/korvela.h"

namespace {

QtMessageHandler g_qtHandler = nullptr;

// Without a display Qt prints its platform plugin's diagnostics and aborts;
// a person starting the program needs one line that says what is wrong.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool platform =
        context.category != nullptr && qstrncmp(context.category, "qt.qpa", 6) == 0;
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "korvela: cannot open a display (%s%s); start it in a desktop session "
                     "or under xvfb-run\n",
                     display != nullptr ? "DISPLAY=" : "DISPLAY is not set",
                     display != nullptr ? display : "");
        std::_Exit(1);
    }
    if (platform && type != QtFatalMsg) {
        return;  // the plugin's own account of the same failure, or noise
    }
    g_qtHandler(type, context, message);
}

}  // namespace

int main(int argc, char* argv[]) {
    g_qtHandler = qInstallMessageHandler(StartupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_qtHandler);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.korvela"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/korvela.png")));

    korvela::SampleState state;
    TKorvelp Korvelp(state);
    Korvelp.show();
    return QApplication::exec();
}
