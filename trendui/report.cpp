#include "trendui/report.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "qtshared/savefile.h"

namespace {

// Writes lines of text down the page, starting a new page where the next
// would not fit.
class PageWriter {
public:
    PageWriter(QPagedPaintDevice& device, QPainter& painter)
        : m_device(device), m_painter(painter), m_page(painter.viewport()) {}

    int width() const { return m_page.width(); }

    // Room for `height` more on this page, or a new one.
    void need(int height) {
        if (m_y + height > m_page.height() && m_y > 0) {
            m_device.newPage();
            m_y = 0;
        }
    }
    void paragraph(const QString& text, const QFont& font, int after) {
        m_painter.setFont(font);
        const QRect bounds =
            m_painter.boundingRect(QRect(0, 0, width(), m_page.height()), Qt::TextWordWrap, text);
        need(bounds.height());
        m_painter.drawText(QRect(0, m_y, width(), bounds.height()), Qt::TextWordWrap, text);
        m_y += bounds.height() + after;
    }
    // A row of cells at fractions of the width.
    void row(const QStringList& cells, const std::vector<double>& at, const QFont& font) {
        m_painter.setFont(font);
        const int h = QFontMetrics(font, &m_device).height();
        need(h);
        for (int i = 0; i < cells.size() && i < static_cast<int>(at.size()); ++i) {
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
        const double scale = static_cast<double>(width()) / std::max(1, size.width());
        const int height = static_cast<int>(size.height() * scale);
        need(height);
        m_painter.save();
        m_painter.translate(0, m_y);
        m_painter.scale(scale, scale);
        draw(m_painter);
        m_painter.restore();
        m_y += height;
    }
    void space(int height) { m_y += height; }

private:
    QPagedPaintDevice& m_device;
    QPainter& m_painter;
    QRect m_page;
    int m_y = 0;
};

}  // namespace

bool PaintReport(QPagedPaintDevice& device, const ReportContent& content) {
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    PageWriter page(device, painter);
    QFont body = painter.font();
    body.setPointSizeF(9);
    QFont heading = body;
    heading.setBold(true);
    heading.setPointSizeF(12);
    QFont bold = body;
    bold.setBold(true);
    const int gap = QFontMetrics(body, &device).height();

    page.paragraph(content.title, heading, gap / 2);
    page.paragraph(content.summary, body, gap);
    if (content.charts) {
        page.picture(content.chartsSize, content.charts);
        page.space(gap);
    }
    page.paragraph(QObject::tr("Excursions"), bold, gap / 3);
    if (content.excursions.empty()) {
        page.paragraph(QObject::tr("None: no finding stood above its normal value."), body, gap);
    } else {
        const std::vector<double> columns{0, 0.17, 0.43, 0.69, 0.83, 0.94};
        page.row(content.excursionHeaders, columns, bold);
        for (const QStringList& cells : content.excursions) {
            page.row(cells, columns, body);
        }
        page.space(gap);
    }
    page.paragraph(QObject::tr("Refused rows, by reason"), bold, gap / 3);
    if (content.refused.empty()) {
        page.paragraph(QObject::tr("None."), body, gap);
    } else {
        for (const auto& [reason, rows] : content.refused) {
            page.row({reason, rows}, {0, 0.88}, body);
        }
    }
    return painter.end();
}

QString WriteReport(const QString& path, const ReportContent& content) {
    return korvela::qtshared::SaveDeviceAtomically(path, [&content](QIODevice& file) {
        QPdfWriter pdf(&file);
        pdf.setTitle(content.title);
        pdf.setCreator(QStringLiteral("korvela-cycle"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setResolution(300);
        return PaintReport(pdf, content) ? QString() : QObject::tr("the report could not be drawn");
    });
}
