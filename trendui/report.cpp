/*
 * Lays a report out as pages and paints it on any paged device, or into a PDF file. The same
 * layout code runs twice over the same content: a first pass only measures and counts pages, and a
 * second draws, with that count in each foot. Both passes share one painter and must take the same
 * steps, or the total in the feet would be wrong. A running height down the page decides where
 * each block goes and when a new page starts.
 */
#include "trendui/report.h"

#include <QLocale>

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <utility>

#include "qtshared/savefile.h"

namespace {

// Writes lines of text down the page, starting a new page where the next
// would not fit.
class PageWriter {
public:
    // A writer that only `counts` lays the pages out without drawing them,
    // to learn how many there are; `pages` is that count, for each foot.
    PageWriter(QPagedPaintDevice& device, QPainter& painter, const QFont& foot, QString program,
               bool counts, int pages)
        : m_device(device),
          m_painter(painter),
          m_page(painter.viewport()),
          m_foot(foot),
          m_program(std::move(program)),
          m_counts(counts),
          m_pages(pages) {
        // The foot's line is kept free at the bottom of every page.
        m_page.setHeight(m_page.height() - 2 * QFontMetrics(m_foot, &m_device).height());
    }

    int width() const { return m_page.width(); }
    // The number of the page being written, so it is the total only once the layout has run to its
    // end.
    int pages() const { return m_pageNumber; }

    // Room for `height` more on this page, or a new one.
    void need(int height) {
        // The second test keeps a block taller than a page from turning pages in vain: at the top
        // of a page it is placed there whatever its height.
        if (m_y + height > m_page.height() && m_y > 0) {
            // The foot goes on the page being left, so it must be drawn before newPage() and
            // before the number goes up.
            foot();
            if (!m_counts) {
                m_device.newPage();
            }
            ++m_pageNumber;
            m_y = 0;
        }
    }
    // The last page's foot.
    void finish() { foot(); }
    // A section's heading, kept on the page of its first lines.
    void heading(const QString& text, const QFont& font, int after, int firstLines) {
        // With two first lines this asks for four line heights and the gap, so a heading is not
        // left alone at the foot of a page.
        need(QFontMetrics(font, &m_device).height() * (firstLines + 2) + after);
        paragraph(text, font, after);
    }

    void paragraph(const QString& text, const QFont& font, int after) {
        m_painter.setFont(font);
        // Measured with the painter's current font, which is why setFont comes first, in the
        // counting pass too.
        const QRect bounds =
            m_painter.boundingRect(QRect(0, 0, width(), m_page.height()), Qt::TextWordWrap, text);
        need(bounds.height());
        if (!m_counts) {
            m_painter.drawText(QRect(0, m_y, width(), bounds.height()), Qt::TextWordWrap, text);
        }
        // The gap after is not part of the room asked for; where it runs past the bottom, the next
        // block turns the page and starts at the top.
        m_y += bounds.height() + after;
    }
    // A row of cells at fractions of the width.
    void row(const QStringList& cells, const std::vector<double>& at, const QFont& font) {
        m_painter.setFont(font);
        const int h = QFontMetrics(font, &m_device).height();
        need(h);
        // The counting pass skips the drawing but still adds the height below. Cells beyond the
        // given columns are not drawn.
        for (int i = 0; !m_counts && i < cells.size() && i < static_cast<int>(at.size()); ++i) {
            // On a page 1000 wide with columns {0, 0.6}, the first cell has 0 to 600 and the
            // second 600 to 1000; each is cut 4 short, so neighbours do not touch.
            const int left = static_cast<int>(at[static_cast<std::size_t>(i)] * width());
            const int right = i + 1 < static_cast<int>(at.size())
                                  ? static_cast<int>(at[static_cast<std::size_t>(i) + 1] * width())
                                  : width();
            m_painter.drawText(QRect(left, m_y, right - left - 4, h),
                               Qt::AlignLeft | Qt::AlignVCenter,
                               QFontMetrics(font, &m_device)
                                   .elidedText(cells[i], Qt::ElideRight, right - left - 4));
        }
        m_y += h;
    }
    void picture(const QSize& size, const std::function<void(QPainter&)>& draw) {
        // Fits the picture to the page's width and keeps its shape: 1200 by 600 on a page 2100
        // wide is scaled by 1.75 and takes 1050 of height. The max() avoids dividing by a width of
        // 0.
        const double scale = static_cast<double>(width()) / std::max(1, size.width());
        const int height = static_cast<int>(size.height() * scale);
        need(height);
        if (!m_counts) {
            // Saved and restored so that the shift and scale, and whatever `draw` changes, do not
            // carry over to the text that follows.
            m_painter.save();
            m_painter.translate(0, m_y);
            m_painter.scale(scale, scale);
            draw(m_painter);
            m_painter.restore();
        }
        m_y += height;
    }
    // Asks for no room, so space alone never starts a page.
    void space(int height) { m_y += height; }

private:
    void foot() {
        if (m_counts) {
            return;
        }
        // The text being laid out keeps its font.
        m_painter.save();
        m_painter.setFont(m_foot);
        const int h = QFontMetrics(m_foot, &m_device).height();
        // The constructor kept two foot lines free and this takes the lower one, leaving a blank
        // line above: with a line of 30 on a page of 3000, text ends at 2940 and the foot runs
        // from 2970 to 3000.
        const QRect line(0, m_page.height() + h, width(), h);
        m_painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_program);
        m_painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                           QObject::tr("page %1 of %2").arg(m_pageNumber).arg(m_pages));
        m_painter.restore();
    }

    QPagedPaintDevice& m_device;
    QPainter& m_painter;
    QRect m_page;
    QFont m_foot;
    QString m_program;
    bool m_counts;
    int m_pages;
    int m_pageNumber = 1;
    int m_y = 0;
};

// Lays the report out onto `page`.
void Lay(PageWriter& page, const ReportContent& content, const QFont& body, int gap);

// A table of events, the time spent at each level on a line of its own
// under each, where the page has no room for it beside.
void Events(PageWriter& page, const QStringList& headers, const std::vector<QStringList>& events,
            const QFont& body, const QFont& bold) {
    const std::vector<double> columns{0, 0.17, 0.42, 0.67, 0.79, 0.91};
    page.row(headers.mid(0, 6), columns, bold);
    for (const QStringList& cells : events) {
        page.row(cells.mid(0, 6), columns, body);
        // The seventh cell goes on a second, indented row with its header before it; value(6)
        // gives an empty string where there are fewer headers.
        if (cells.size() > 6 && !cells[6].isEmpty()) {
            page.row({QString(), headers.value(6) + QStringLiteral(": ") + cells[6]}, {0, 0.2},
                     body);
        }
    }
}

// Nothing here may depend on which pass is running; PageWriter alone knows whether it draws.
void Lay(PageWriter& page, const ReportContent& content, const QFont& body, int gap) {
    QFont heading = body;
    heading.setBold(true);
    heading.setPointSizeF(12);
    QFont bold = body;
    bold.setBold(true);
    page.paragraph(content.title, heading, gap / 2);
    if (!content.judgedBy.isEmpty()) {
        page.paragraph(content.judgedBy.join(QLatin1Char('\n')), body, gap);
    }
    page.paragraph(content.summary, body, gap);
    if (content.charts) {
        page.picture(content.chartsSize, content.charts);
        page.space(gap);
    }
    if (!content.readings.empty()) {
        // The two lines kept with the heading are the column headers and the first reading.
        page.heading(QObject::tr("Readings over the period"), bold, gap / 3, 2);
        const std::vector<double> columns{0, 0.25, 0.42, 0.59, 0.76, 0.88};
        page.row(content.readingHeaders, columns, bold);
        for (const QStringList& cells : content.readings) {
            page.row(cells, columns, body);
        }
        page.space(gap);
    }
    page.heading(QObject::tr("Events"), bold, gap / 3, 2);
    if (content.excursions.empty()) {
        page.paragraph(QObject::tr("None: no finding stood above its normal value."), body, gap);
    } else {
        Events(page, content.excursionHeaders, content.excursions, body, bold);
        page.space(gap);
    }
    page.heading(QObject::tr("Instruments and outages"), bold, gap / 3, 2);
    if (content.instruments.empty()) {
        page.paragraph(QObject::tr("None: every instrument was trusted and rows came throughout."),
                       body, gap);
    } else {
        Events(page, content.excursionHeaders, content.instruments, body, bold);
        page.space(gap);
    }
    page.heading(QObject::tr("Refused rows, by reason"), bold, gap / 3, 2);
    if (content.refused.empty()) {
        page.paragraph(QObject::tr("None."), body, gap);
    } else {
        for (const auto& [reason, rows] : content.refused) {
            page.row({reason, rows}, {0, 0.88}, body);
        }
        page.space(gap / 2);
        for (const auto& [time, reason] : content.refusedRows) {
            page.row({time, reason}, {0, 0.27}, body);
        }
        if (content.refusedNotListed > 0) {
            page.paragraph(QObject::tr("and %1 more, counted by reason above.")
                               .arg(QLocale().toString(content.refusedNotListed)),
                           body, 0);
        }
        page.space(gap);
    }
    // Signed where it is filed.
    page.space(gap);
    for (const QString& who : {QObject::tr("Prepared by"), QObject::tr("Reviewed by")}) {
        page.row(
            {who + QStringLiteral(": ______________________"), QObject::tr("Date: ____________")},
            {0, 0.6}, body);
        page.space(gap);
    }
    // A foot is otherwise drawn only when a page is turned, so the last page needs this call.
    page.finish();
}

}  // namespace

bool PaintReport(QPagedPaintDevice& device, const ReportContent& content) {
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    QFont body = painter.font();
    body.setPointSizeF(9);
    QFont foot = body;
    foot.setPointSizeF(7.5);
    // One body line in the device's own units, so the spacing follows its resolution.
    const int gap = QFontMetrics(body, &device).height();
    // Laid out once to count the pages, then drawn, each page saying which
    // of how many it is.
    PageWriter counting(device, painter, foot, content.program, true, 0);
    Lay(counting, content, body, gap);
    // The counting pass must be complete before this line, which takes its page count. It drew
    // nothing and called no newPage(), so drawing starts on the device's first page.
    PageWriter drawing(device, painter, foot, content.program, false, counting.pages());
    Lay(drawing, content, body, gap);
    return painter.end();
}

QString WriteReport(const QString& path, const ReportContent& content) {
    // The lambda returns an empty string for success and the reason otherwise.
    return korvela::qtshared::SaveDeviceAtomically(path, [&content](QIODevice& file) {
        QPdfWriter pdf(&file);
        pdf.setTitle(content.title);
        pdf.setCreator(QStringLiteral("korvela-cycle"));
        // Page size, margins and resolution are set before PaintReport, which begins the painter
        // and takes the page's area from it. A4 less two margins of 15 mm is 180 mm wide, about
        // 2126 units at 300 to the inch.
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setResolution(300);
        return PaintReport(pdf, content) ? QString() : QObject::tr("the report could not be drawn");
    });
}
