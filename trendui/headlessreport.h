#pragma once

#include <QString>
#include <map>
#include <string>

// The trend window's report of a file made without a display, for a nightly
// job: the file checked as the window checks it, the period or shift shown,
// the PDF written whole or not at all. What the window would ask is given
// here, or remembered from the window, or the report is refused.
struct HeadlessReport {
    QString file;
    QString output;
    QString period;  // "FROM/TO"; empty with a shift or for the whole file
    QString shift;   // "2026-12-15:06-14"
    QString zone;    // empty: as remembered for the header, else the system's
    QString agent;
    QString limits;  // a limits file; empty: the user's own, else the defaults
    std::map<std::string, std::string, std::less<>> columns;
};

// 0 when written; 1 when the file or the period gives nothing to report,
// 2 for what is given wrong; said on standard error.
int WriteReportWithoutDisplay(const HeadlessReport& request);
