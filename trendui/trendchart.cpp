/*
 * Turns series of figures over time into a cached picture and lays the pointer's marks over it.
 * The setters store data and call invalidate(); the next paint runs updateView(), which decimates,
 * fits the axes and counts marks in that order, and then the layers are drawn into m_picture. Two
 * caches work apart: m_pictureValid guards the picture, while m_cachedWidth, m_cachedFrom and
 * m_cachedTo guard the columns and axes. A change that affects the columns or the axes must reset
 * m_cachedWidth as well as the picture. Mouse and key events go to m_navigator, and the shared
 * range's signals bring the chart to repaint.
 */
#include "trendui/trendchart.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "qtshared/theme.h"
#include "trendui/timerange.h"
#include "trendui/timeticks.h"

using korvela::trend::PixelColumn;

namespace {

// Marks a figure or a time that is not there; compare with std::isnan, since NaN is unequal even
// to itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TrendChart::TrendChart(const QString& title, const QString& unit, TimeRange* range, QWidget* parent)
    : QWidget(parent), m_title(title), m_unit(unit), m_range(range), m_navigator(range) {
    setObjectName(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, and the hover line would
    // stand still.
    setMouseTracking(true);
    // Qt does not clear the background first, so each paint must cover the whole widget;
    // drawPicture() does so by filling rect() before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A new view makes the picture stale, while a new hover time only needs a repaint over the
    // kept picture.
    connect(m_range, &TimeRange::viewChanged, this, &TrendChart::invalidate);
    connect(m_range, &TimeRange::hoverChanged, this, qOverload<>(&QWidget::update));
}

// Block extremes are summarised here once per line and handed to each later decimation, so
// m_blocks must keep the order and length of m_lines. Each line needs a value for every time,
// because drawPointer() indexes the values with a row found in m_times. Row marks and the band are
// left as they were.
void TrendChart::setSeries(std::span<const double> times, std::vector<Line> lines, double gapStep) {
    m_times = times;
    m_lines = std::move(lines);
    m_hasRight = std::any_of(m_lines.begin(), m_lines.end(), [](const Line& l) { return l.right; });
    m_blocks.clear();
    for (const Line& line : m_lines) {
        m_blocks.push_back(korvela::trend::SummariseBlocks(line.values));
    }
    m_gapStep = gapStep;
    // New data under the same view and width would otherwise pass for the columns already kept.
    m_cachedWidth = -1;
    QStringList names;
    for (const Line& line : m_lines) {
        names << line.name;
    }
    setAccessibleDescription(
        tr("%1 over %2 rows").arg(names.join(QStringLiteral(", "))).arg(times.size()));
    invalidate();
}

// Counts capacity rather than size, since that is what is allocated. The pixel columns and the
// picture are not included.
std::size_t TrendChart::bytesKept() const {
    std::size_t bytes = 0;
    const auto add = [&bytes](const auto& blocks) {
        bytes += blocks.min.capacity() * sizeof(blocks.min[0]) +
                 blocks.max.capacity() * sizeof(blocks.max[0]) + blocks.count.capacity();
    };
    std::for_each(m_blocks.begin(), m_blocks.end(), add);
    return bytes;
}

void TrendChart::clearSeries() {
    setSeries({}, {}, 0);
}

// The columns do not depend on the band, but the left axis and the count of marked columns do, and
// these are worked out only after a fresh decimation, hence the reset. Zero or less turns the band
// off.
void TrendChart::setBand(double halfWidth) {
    m_band = halfWidth;
    m_cachedWidth = -1;
    invalidate();
}

// Keeps just the marked rows' indices, in ascending order, which drawRowMarks() relies on to stop
// early and to skip ticks on one pixel. The span is not needed after the call.
void TrendChart::setRowMarks(std::span<const korvela::trend::RowState> rows) {
    m_rowMarks.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (const korvela::trend::RowMark mark = rows[i].mark();
            mark != korvela::trend::RowMark::None) {
            m_rowMarks.emplace_back(i, mark);
        }
    }
    invalidate();
}

void TrendChart::setTimeLabels(bool shown) {
    m_timeLabels = shown;
    // The bottom margin depends on m_timeLabels, so the plot is measured again after the flag is
    // set; updateGeometry() tells the parent layout that the minimum height changed.
    layOut();
    updateGeometry();
    invalidate();
}

int TrendChart::topMargin() const {
    return fontMetrics().height() + 8;
}

int TrendChart::bottomMargin() const {
    return m_timeLabels ? fontMetrics().height() + 8 : 4;
}

QRect TrendChart::plotRect() const {
    return m_plot;
}

void TrendChart::layOut() {
    // Room for labels on both sides in every chart, a right axis or not, so
    // that the charts stacked on one time axis put each time at one x.
    const int labels = fontMetrics().horizontalAdvance(QStringLiteral("-0000.00")) + 10;
    // QRect takes both corners as inside it. In a widget of 900 by 220 with labels 70 and both
    // margins 24, the plot runs from x 70 to 830 and from y 24 to 195, so it is 761 wide and 172
    // high.
    m_plot =
        QRect(QPoint(labels, topMargin()), QPoint(width() - labels, height() - 1 - bottomMargin()));
    // The navigator must have the same rectangle as xOf(), or timeAt() would answer for a plot
    // other than the drawn one.
    m_navigator.setPlot(m_plot);
    // The width may be unchanged when just the height or the font differs, yet the axes are fitted
    // to the plot's height.
    m_cachedWidth = -1;
    m_pictureValid = false;
}

void TrendChart::resizeEvent(QResizeEvent* event) {
    layOut();
    QWidget::resizeEvent(event);
}

void TrendChart::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        layOut();
    }
    if (event->type() == QEvent::PaletteChange) {
        // Colours alone do not move anything, so the layout and the columns are kept.
        m_pictureValid = false;
    }
    QWidget::changeEvent(event);
}

// Linear in time and not clamped: a time outside the view gives an x outside the plot. With left
// 70, width 760 and a view of 3600 s, a time 1800 s into it falls at 70 + 1800 * 760 / 3600 = 450.
// The view must have a length above zero.
double TrendChart::xOf(double time) const {
    const QRect& p = m_plot;
    return p.left() + (time - m_range->from()) * p.width() / (m_range->to() - m_range->from());
}

double TrendChart::timeAt(double x) const {
    return m_navigator.timeAt(x);
}

// The axis's low lands on the bottom pixel row and its high on the top one, hence height - 1. With
// bottom 195, height 172 and an axis from 0 to 10, the value 5 falls at 195 - 5 * 171 / 10 =
// 109.5.
double TrendChart::yOf(double value, bool right) const {
    const QRect& p = m_plot;
    const ValueAxis& axis = right ? m_rightAxis : m_axis;
    return p.bottom() - (value - axis.low) * (p.height() - 1) / (axis.high - axis.low);
}

// Filled by updateView(), so before the first drawing there are no columns and at() throws, as it
// does for a line that does not exist.
const std::vector<PixelColumn>& TrendChart::columns(int line) const {
    return m_columns.at(static_cast<std::size_t>(line));
}

QSize TrendChart::sizeHint() const {
    return {900, 220};
}

// With these margins taken off, the plot keeps exactly 60 pixels of height.
QSize TrendChart::minimumSizeHint() const {
    return {320, topMargin() + bottomMargin() + 60};
}

bool TrendChart::dark() const {
    return korvela::qtshared::IsDark(this, QPalette::Base);
}

// The view's columns, axes and marks, worked out again only where the view or
// the width changed since they were.
void TrendChart::updateView() {
    // The axes and the count read m_columns, so they follow a new decimation and stay valid as
    // long as the columns do.
    if (decimate()) {
        fitAxes();
        countOutsideBand();
    }
}

// Decimates every line over the view, one column a pixel; false where the
// columns of the view as it is are kept already.
bool TrendChart::decimate() {
    const QRect p = plotRect();
    const double from = m_range->from();
    const double to = m_range->to();
    // Exact comparison is right here, as the cached ends are plain copies of the range's. The
    // data, the band and the height are not part of this key; whoever changes them sets
    // m_cachedWidth to -1.
    if (p.width() == m_cachedWidth && from == m_cachedFrom && to == m_cachedTo) {
        return false;
    }
    m_cachedWidth = p.width();
    m_cachedFrom = from;
    m_cachedTo = to;
    m_columns.clear();
    // The lines share one set of times, so the rows under each pixel column are found once for all
    // of them. A widget too narrow for its margins has a plot width of zero or less; it gets one
    // column, as a negative width would turn into a huge unsigned count.
    const auto bounds = korvela::trend::ColumnBounds(
        m_times, from, to, static_cast<std::size_t>(std::max(1, p.width())));
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        m_columns.push_back(
            korvela::trend::Decimate(m_times, m_lines[i].values, bounds, m_gapStep, &m_blocks[i]));
    }
    return true;
}

// The value axes fitted to what is in view, the left one to the band too,
// which is always shown.
void TrendChart::fitAxes() {
    // Starting inverted lets the first figure replace both ends. Where no column of a side has
    // rows, ValueAxis::For is handed infinity as low and minus infinity as high.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    double rightLow = low;
    double rightHigh = high;
    for (std::size_t i = 0; i < m_lines.size() && i < m_columns.size(); ++i) {
        double& lineLow = m_lines[i].right ? rightLow : low;
        double& lineHigh = m_lines[i].right ? rightHigh : high;
        for (const PixelColumn& c : m_columns[i]) {
            // Extremes of a column without rows are not figures and must not widen the axis.
            if (c.count > 0) {
                lineLow = std::min(lineLow, c.min);
                lineHigh = std::max(lineHigh, c.max);
            }
        }
    }
    const int height = plotRect().height();
    m_rightAxis = ValueAxis::For(rightLow, rightHigh, height);
    if (m_band > 0) {
        // Half a band of room on each side keeps the limits off the plot's edges: a band of 0.2
        // shows at least -0.3 to 0.3.
        low = std::min(low, -m_band * 1.5);
        high = std::max(high, m_band * 1.5);
    }
    m_axis = ValueAxis::For(low, high, height);
}

// The pixel columns in view with a figure outside the band.
void TrendChart::countOutsideBand() {
    m_marked = 0;
    if (m_band > 0) {
        for (const auto& columns : m_columns) {
            for (const PixelColumn& c : columns) {
                // Counted per line, so two lines outside the band in the same pixel column add
                // two.
                m_marked += c.count > 0 && (c.max > m_band || c.min < -m_band) ? 1 : 0;
            }
        }
    }
}

void TrendChart::invalidate() {
    // The columns are left alone; updateView() decides at the next drawing whether they still fit
    // the view.
    m_pictureValid = false;
    update();
}

// The title and the legend on one line above the plot.
void TrendChart::drawHeading(QPainter& painter) const {
    const QRect p = plotRect();
    const bool isDark = dark();
    QFont bold = drawingFont();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::Text));
    const int baseline = fontMetrics().ascent() + 3;
    QString heading = m_title;
    if (!m_unit.isEmpty()) {
        heading += QStringLiteral(", ") + m_unit;
    }
    painter.drawText(p.left(), baseline, heading);
    // The heading is drawn in bold, so the legend's start is measured in bold too; fontMetrics()
    // knows just the regular weight and would let the first swatch run into the title.
    QFont screenBold = font();
    screenBold.setBold(true);
    int x = p.left() + QFontMetrics(screenBold).horizontalAdvance(heading) + 18;
    painter.setFont(drawingFont());
    const int swatch = fontMetrics().ascent() - 2;
    for (const Line& line : m_lines) {
        painter.fillRect(x, baseline - swatch, swatch, swatch,
                         isDark ? line.darkColor : line.color);
        // x walks along the legend: a swatch of 10 and a name 30 wide move the next entry on by 10
        // + 5 + 30 + 16 = 61 pixels.
        x += swatch + 5;
        const QString name = line.right ? tr("%1 (right)").arg(line.name) : line.name;
        painter.drawText(x, baseline, name);
        x += fontMetrics().horizontalAdvance(name) + 16;
    }
    if (m_band > 0) {
        const QString band = tr("band ±%1").arg(m_band);
        painter.fillRect(x, baseline - swatch, swatch, swatch, QColor(40, 170, 90, 90));
        painter.drawText(x + swatch + 5, baseline, band);
    }
}

// The value axis, the grid and the time axis with the zone it reads in.
void TrendChart::drawAxes(QPainter& painter) const {
    const QRect p = plotRect();
    const bool isDark = dark();
    const QColor text = palette().color(QPalette::Text);
    QColor grid = isDark ? text : palette().color(QPalette::Mid);
    grid.setAlpha(isDark ? 45 : 70);
    painter.setPen(grid);
    // A one-pixel pen outlines a rectangle one pixel wider and higher than its size, so it is
    // shrunk by one to stay within the plot.
    painter.drawRect(p.adjusted(0, 0, -1, -1));
    painter.setClipRect(p);
    for (const double v : m_axis.ticks()) {
        painter.drawLine(QPointF(p.left(), yOf(v)), QPointF(p.right(), yOf(v)));
    }
    // The spacing asked for is the width of a sample label plus 24 pixels of air. The same ticks
    // serve the grid lines here and the labels below, so the two agree.
    const auto ticks = TimeTicks(
        m_range->from(), m_range->to(), p.width(),
        fontMetrics().horizontalAdvance(QStringLiteral("00 Mmm 00:00")) + 24, m_range->zone());
    for (const TimeTick& tick : ticks) {
        painter.drawLine(QPointF(xOf(tick.time), p.top()), QPointF(xOf(tick.time), p.bottom()));
    }
    // Where the clock changed: the hour before and after it read alike.
    painter.setPen(QPen(text, 1, Qt::DashLine));
    for (const korvela::trend::ClockChange& change :
         ClockChangesIn(m_range->from(), m_range->to(), m_range->zone())) {
        painter.drawLine(QPointF(xOf(change.at), p.top()), QPointF(xOf(change.at), p.bottom()));
    }
    // The labels stand in the margins, outside the plot, and would be cut away by the clip.
    painter.setClipping(false);
    painter.setPen(text);
    drawValueLabels(painter, m_axis, false);
    if (m_hasRight) {
        drawValueLabels(painter, m_rightAxis, true);
    }
    if (!m_timeLabels) {
        return;
    }
    // The zone at the axis's right end; marks that would run into it give way.
    const QString zone = QString::fromStdString(m_range->zone().name());
    const int zoneWidth = fontMetrics().horizontalAdvance(zone);
    const double timeBaseline = p.bottom() + 4 + fontMetrics().ascent();
    painter.drawText(QPointF(width() - zoneWidth - 1.0, timeBaseline), zone);
    for (const TimeTick& tick : ticks) {
        const int w = fontMetrics().horizontalAdvance(tick.label);
        // Centred on its tick but pushed inwards at the widget's edges, so the first and last
        // labels are not cut off.
        const double left = std::clamp(xOf(tick.time) - w / 2.0, 0.0, width() - w - 1.0);
        // Leaves 8 pixels before the zone's name: in a widget 900 wide with a zone 30 wide, a
        // label 40 wide is drawn if it starts left of 822. Its grid line stays either way.
        if (left + w + 8 < width() - zoneWidth) {
            painter.drawText(QPointF(left, timeBaseline), tick.label);
        }
    }
}

// An axis's tick labels beside the plot: the left one's right-aligned to it,
// the right one's left-aligned, each at its own ticks.
void TrendChart::drawValueLabels(QPainter& painter, const ValueAxis& axis, bool right) const {
    const QRect p = plotRect();
    const double h = fontMetrics().height();
    // The same mapping as yOf(), so a label sits level with its value; the two must be changed
    // together.
    const double scale = (p.height() - 1) / (axis.high - axis.low);
    const Qt::Alignment align = (right ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
    for (const double v : axis.ticks()) {
        const double y = p.bottom() - (v - axis.low) * scale;
        // Boxes are one text height tall and centred on the tick, and end 6 pixels short of the
        // plot on either side.
        const QRectF label = right ? QRectF(p.right() + 6, y - h / 2, width() - p.right() - 7, h)
                                   : QRectF(0, y - h / 2, p.left() - 6, h);
        painter.drawText(label, static_cast<int>(align), TickText(v, axis.step));
    }
}

void TrendChart::drawBand(QPainter& painter) const {
    if (m_band <= 0) {
        return;
    }
    const QRect p = plotRect();
    // y grows downwards, so the upper limit gives the top corner. The fill is translucent and the
    // grid drawn before it shows through.
    const QRectF band(QPointF(p.left(), yOf(m_band)), QPointF(p.right(), yOf(-m_band)));
    painter.fillRect(band, QColor(40, 170, 90, dark() ? 38 : 45));
    painter.setPen(QPen(QColor(40, 170, 90), 1, Qt::DashLine));
    painter.drawLine(band.topLeft(), band.topRight());
    painter.drawLine(band.bottomLeft(), band.bottomRight());
}

// Each pixel column's extent, as the rows of pixels its figures fall in, and
// the join from the column before when no gap lies between them. A column
// joined to neither neighbour (a row between missing ones) is drawn as a dot
// a few pixels across: one pixel would hide a spike.
void TrendChart::drawLines(QPainter& painter) const {
    const QRect p = plotRect();
    std::vector<QLineF> joins;
    std::vector<QRectF> extents;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        joins.clear();
        extents.clear();
        const bool right = m_lines[i].right;
        const auto& columns = m_columns[i];
        // The columns with rows, to tell each one's neighbours.
        std::vector<std::size_t> drawn;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // Zoomed in, rows can lie many pixels apart. Collecting the columns with rows lets a
            // join reach across the empty ones, unless gapBefore says that the data has a gap
            // there.
            if (columns[c].count > 0) {
                drawn.push_back(c);
            }
        }
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            const PixelColumn& column = columns[drawn[k]];
            // Half a pixel puts the joins on the middle of the column, while the extent below
            // starts at its left edge.
            const double cx = p.left() + static_cast<double>(drawn[k]) + 0.5;
            const bool joinedBefore = k > 0 && !column.gapBefore;
            const bool joinedAfter = k + 1 < drawn.size() && !columns[drawn[k + 1]].gapBefore;
            if (joinedBefore) {
                const PixelColumn& before = columns[drawn[k - 1]];
                // From the last figure of the column before to the first of this one, as the rows
                // follow in time; joining extremes would draw slopes that are not in the data.
                joins.emplace_back(p.left() + static_cast<double>(drawn[k - 1]) + 0.5,
                                   yOf(before.last, right), cx, yOf(column.first, right));
            }
            // The greatest figure has the smaller y. With a maximum at 100.7 and a minimum at
            // 103.2 the extent covers pixel rows 100 to 103, a height of 103 - 100 + 1 = 4; a
            // column of one figure still gets one pixel.
            const double top = std::floor(yOf(column.max, right));
            const double bottom = std::floor(yOf(column.min, right));
            if (!joinedBefore && !joinedAfter) {
                // For a single figure this is a square of 3 by 3 pixels centred on it.
                extents.emplace_back(cx - 1.5, top - 1, 3, bottom - top + 3);
            } else {
                extents.emplace_back(p.left() + static_cast<double>(drawn[k]), top, 1,
                                     bottom - top + 1);
            }
        }
        const QColor color = dark() ? m_lines[i].darkColor : m_lines[i].color;
        QPen pen(color, 1);
        // Flat caps end a join at its points, where square ones would reach half a pen's width
        // further.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLines(joins.data(), static_cast<int>(joins.size()));
        // An outline would make each rectangle a pixel larger; without a pen just the fill is
        // drawn.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRects(extents.data(), static_cast<int>(extents.size()));
        painter.setBrush(Qt::NoBrush);
    }
}

// Rows outside the band, marked where they are.
void TrendChart::drawMarks(QPainter& painter) const {
    if (m_band <= 0) {
        return;
    }
    const QRect p = plotRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark() ? QColor(255, 110, 100) : QColor(200, 30, 30));
    for (const auto& columns : m_columns) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const PixelColumn& column = columns[c];
            if (column.count == 0) {
                continue;
            }
            const double cx = p.left() + static_cast<double>(c) + 0.5;
            // The marks stand clear of the line: 3 pixels high, ending one above the greatest
            // figure or starting one below the least. A column can have both.
            if (column.max > m_band) {
                painter.drawRect(QRectF(cx - 1, yOf(column.max) - 4, 2, 3));
            }
            if (column.min < -m_band) {
                painter.drawRect(QRectF(cx - 1, yOf(column.min) + 1, 2, 3));
            }
        }
    }
    painter.setBrush(Qt::NoBrush);
}

// A tick at the plot's foot for each pixel column with a marked row: orange
// where an analyser was beyond its range, grey where the pH meter was dead,
// purple where the check refused the row.
void TrendChart::drawRowMarks(QPainter& painter) const {
    const QRect p = plotRect();
    const QColor outOfRange = dark() ? QColor(255, 170, 60) : QColor(210, 110, 0);
    const QColor fault = palette().color(QPalette::PlaceholderText);
    const QColor refused = dark() ? QColor(220, 140, 255) : QColor(140, 40, 170);
    painter.setPen(Qt::NoPen);
    int lastX = std::numeric_limits<int>::min();
    for (const auto& [row, mark] : m_rowMarks) {
        // Indices ascend, so once one lies past the last time the rest do too. This happens when
        // marks outlast the series they were given for.
        if (row >= m_times.size()) {
            break;
        }
        const int x = static_cast<int>(std::floor(xOf(m_times[row])));
        // One tick a pixel: the first marked row that falls on it sets the colour, and later ones
        // on the same x are skipped, which keeps dense marks cheap to draw.
        if (x < p.left() || x > p.right() || x == lastX) {
            continue;
        }
        lastX = x;
        painter.setBrush(mark == korvela::trend::RowMark::OutOfRange ? outOfRange
                         : mark == korvela::trend::RowMark::Refused  ? refused
                                                                     : fault);
        painter.drawRect(QRectF(x, p.bottom() - 5, 2, 5));
    }
    painter.setBrush(Qt::NoBrush);
}

// Goes past m_picture, so an export is drawn at the painter's own resolution and does not count in
// pictureDraws(). The columns kept for the screen are used again if they still fit the view.
void TrendChart::paintTo(QPainter& painter) {
    drawPicture(painter);
}

// The widget's font in pixels, as its layout is measured: on a printer or a
// PDF a font in points would be sized for the device's resolution and then
// scaled with the chart once more.
QFont TrendChart::drawingFont() const {
    QFont f = font();
    f.setPixelSize(QFontInfo(f).pixelSize());
    return f;
}

// Everything but the pointer's marks.
void TrendChart::drawPicture(QPainter& painter) {
    // Must come first: the layers below read the columns and axes this refreshes.
    updateView();
    painter.setFont(drawingFont());
    painter.fillRect(rect(), palette().color(QPalette::Base));
    drawHeading(painter);
    // An empty series shows its heading and a notice, without axes or marks.
    if (m_times.empty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(plotRect(), Qt::AlignCenter, tr("No rows to draw"));
        return;
    }
    drawAxes(painter);
    // Marks near the plot's edge and joins would otherwise spill into the labels. The order below
    // is from back to front, so the band's marks and the row ticks lie over the lines.
    painter.setClipRect(plotRect());
    drawBand(painter);
    drawLines(painter);
    drawMarks(painter);
    drawRowMarks(painter);
    painter.setClipping(false);
}

// The time under the pointer and each line's figure there, the stretch a
// drag marks, and the focus.
void TrendChart::drawPointer(QPainter& painter) const {
    const QRect p = plotRect();
    const QPalette pal = palette();
    painter.setClipRect(p);
    const double hover = m_range->hover();
    // NaN stands for no pointer over the charts. The check for rows matters as well, since the row
    // found is used as an index.
    if (!std::isnan(hover) && !m_times.empty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
        painter.drawLine(QPointF(xOf(hover), p.top()), QPointF(xOf(hover), p.bottom()));
        // The dotted line stands at the hover time and the circles at the time of the row found,
        // so they can lie a little apart where rows are sparse.
        const std::size_t row = korvela::trend::NearestRow(m_times, hover);
        for (const Line& line : m_lines) {
            const double v = line.values[row];
            if (!std::isnan(v)) {
                painter.setPen(QPen(dark() ? line.darkColor : line.color, 2));
                painter.setBrush(pal.color(QPalette::Base));
                painter.drawEllipse(QPointF(xOf(m_times[row]), yOf(v, line.right)), 3.5, 3.5);
            }
        }
        painter.setBrush(Qt::NoBrush);
        // Smoothing is for the circles; the shade and the focus frame should keep sharp pixel
        // edges.
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    if (const auto band = m_navigator.zoomBand()) {
        QColor shade = pal.color(QPalette::Highlight);
        shade.setAlpha(60);
        painter.fillRect(QRectF(QPointF(band->first, p.top()), QPointF(band->second, p.bottom())),
                         shade);
    }
    painter.setClipping(false);
    if (hasFocus()) {
        painter.setPen(QPen(pal.color(QPalette::Highlight), 1));
        painter.drawRect(p.adjusted(0, 0, -1, -1));
    }
}

void TrendChart::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // The picture is held in device pixels: 900 by 220 at a ratio of 1.5 is 1350 by 330. Comparing
    // sizes catches a resize as well as a move to a screen with another ratio.
    if (!m_pictureValid || m_picture.size() != size() * ratio) {
        m_picture = QPixmap(size() * ratio);
        // Lets the drawing code go on working in the widget's coordinates, whatever the ratio.
        m_picture.setDevicePixelRatio(ratio);
        QPainter picture(&m_picture);
        drawPicture(picture);
        m_pictureValid = true;
        ++m_pictureDraws;
    }
    painter.drawPixmap(0, 0, m_picture);
    drawPointer(painter);
}

void TrendChart::mousePressEvent(QMouseEvent* event) {
    // A press the navigator has no use for goes to QWidget, which leaves it to the parent.
    if (!m_navigator.press(*event)) {
        QWidget::mousePressEvent(event);
    }
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
    m_navigator.move(*event);
    // The drag's stretch is kept in the navigator and announced by no signal connected here, so
    // the chart asks for its own repaint.
    if (m_navigator.zoomBand()) {
        update();
    }
}

void TrendChart::mouseReleaseEvent(QMouseEvent* event) {
    m_navigator.release();
    // Takes the shade away even if the drag left the view as it was.
    update();
    QWidget::mouseReleaseEvent(event);
}

// QWidget's own handler is not called, because it would treat the second click as another press.
void TrendChart::mouseDoubleClickEvent(QMouseEvent* /*event*/) {
    m_navigator.doubleClick();
}

void TrendChart::wheelEvent(QWheelEvent* event) {
    m_navigator.wheel(*event);
    // Accepted in any case, so a scroll area around the charts does not scroll while the wheel
    // turns over one.
    event->accept();
}

void TrendChart::keyPressEvent(QKeyEvent* event) {
    // Keys the navigator does not use stay available to the parent widgets.
    if (!m_navigator.key(*event)) {
        QWidget::keyPressEvent(event);
    }
}

void TrendChart::leaveEvent(QEvent* event) {
    m_navigator.leave();
    QWidget::leaveEvent(event);
}
