/*
 * Starts korvela-cycle either as a window or, with --report, as a command that writes a PDF and
 * exits. The raw arguments are scanned first, because the platform and the message handler must be
 * settled before QApplication exists; the full parse follows once it does. Report() then checks
 * the options and hands them on as a HeadlessReport, its result becoming the exit status, while
 * the other path shows the window and runs the event loop.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdio>
#include <string_view>

#include "cycleui/cyclewindow.h"
#include "qtshared/display_check.h"
#include "trendui/headlessreport.h"

namespace {
constexpr char kProgram[] = "korvela-cycle";

// Whether the command line asks for a report without the window: the
// platform must be chosen before the application is made.
bool ReportAsked(int argc, char* argv[]) {
    // Starts at 1 to pass over the program's name. Both spellings count, "--report OUT.pdf" and
    // "--report=OUT.pdf"; the equals sign in the prefix keeps a longer word such as "--reports"
    // from matching.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--report" ||
            std::string_view(argv[i]).starts_with("--report=")) {
            return true;
        }
    }
    return false;
}

// A nightly job's log holds what the report says, not the offscreen
// platform's remarks on what it cannot do.
void ReportMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Debug, info and warning messages are dropped here.
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        korvela::qtshared::StartupMessages<kProgram>(type, context, message);
    }
}

// korvela-cycle FILE --report OUT.pdf [--period FROM/TO | --shift DAY:HH-HH]
// [--zone NAME] [--agent WORD] [--limits FILE] [--column NAME=HEADER]...
int Report(const QCommandLineParser& parser) {
    const QStringList files = parser.positionalArguments();
    // Wrong usage returns 2 before the report is begun, here and in the checks below.
    if (files.size() != 1) {
        std::fprintf(stderr, "korvela-cycle: --report needs the one FILE to report on\n");
        return 2;
    }
    if (parser.isSet(QStringLiteral("period")) && parser.isSet(QStringLiteral("shift"))) {
        std::fprintf(stderr, "korvela-cycle: --period or --shift, not both\n");
        return 2;
    }
    // An option not given yields an empty string, so the fields for absent options are empty.
    HeadlessReport r{.file = files.constFirst(),
                     .output = parser.value(QStringLiteral("report")),
                     .period = parser.value(QStringLiteral("period")),
                     .shift = parser.value(QStringLiteral("shift")),
                     .zone = parser.value(QStringLiteral("zone")),
                     .agent = parser.value(QStringLiteral("agent")),
                     .limits = parser.value(QStringLiteral("limits")),
                     .columns = {}};
    for (const QString& pair : parser.values(QStringLiteral("column"))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // Catches both a missing equals sign (-1) and an empty name (0). The message quotes at
        // most 60 characters of the argument.
        if (eq <= 0) {
            std::fprintf(stderr,
                         "korvela-cycle: --column %s: NAME=HEADER, such as "
                         "sc_us_cm=10LAB01CQ001\n",
                         pair.left(60).toLocal8Bit().constData());
            return 2;
        }
        // Splits at the first equals sign, so a header may hold others: in "sc_us_cm=10LAB01CQ001"
        // eq is 8, the name is the 8 characters before it and the header starts at 9.
        r.columns[pair.left(eq).toStdString()] = pair.mid(eq + 1).toStdString();
    }
    return WriteReportWithoutDisplay(r);
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool report = ReportAsked(argc, argv);
    // QApplication reads this variable as it is constructed, so setting it later would have no
    // effect. A platform the caller has already chosen is kept.
    if (report && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // This handler covers only the making of QApplication; the one it replaces is kept and put
    // back straight after.
    korvela::qtshared::PreviousHandler() = qInstallMessageHandler(
        report ? ReportMessages : korvela::qtshared::StartupMessages<kProgram>);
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
    parser.addOptions({
        {QStringLiteral("report"),
         QStringLiteral("Write the trend window's report of FILE as a PDF, without a window."),
         QStringLiteral("PDF")},
        {QStringLiteral("period"),
         QStringLiteral("The report's period, \"2026-12-15 06:00/2026-12-15 14:00\"."),
         QStringLiteral("FROM/TO")},
        {QStringLiteral("shift"),
         QStringLiteral("The report's shift, \"2026-12-15:06-14\" (local hours; 22-06 runs "
                        "into the next day)."),
         QStringLiteral("DAY:HH-HH")},
        {QStringLiteral("zone"), QStringLiteral("The zone of the file's wall-clock times."),
         QStringLiteral("NAME")},
        {QStringLiteral("agent"), QStringLiteral("The plant's alkalising agent."),
         QStringLiteral("WORD")},
        {QStringLiteral("limits"), QStringLiteral("The plant's limits file."),
         QStringLiteral("FILE")},
        {QStringLiteral("column"), QStringLiteral("Read a reading from a column named otherwise."),
         QStringLiteral("NAME=HEADER")},
    });
    // Does not return for --help, --version or an option it does not know: it prints its text and
    // ends the process.
    parser.process(app);
    if (parser.isSet(QStringLiteral("report"))) {
        // The earlier handler was put back after startup, so the report needs its filter installed
        // again.
        qInstallMessageHandler(ReportMessages);
        return Report(parser);
    }

    // Declared after app, so it is destroyed before it, as widgets must be.
    CycleWindow window;
    window.show();
    // Only the first FILE is opened; further ones are ignored here, whereas a report refuses them.
    if (!parser.positionalArguments().isEmpty()) {
        window.openTrend(parser.positionalArguments().constFirst());
    }
    return QApplication::exec();
}
