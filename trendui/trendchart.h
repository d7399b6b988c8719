#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <span>
#include <vector>

#include "trend/checkseries.h"
#include "trend/decimate.h"
#include "trendui/chartnavigator.h"
#include "trendui/valueaxis.h"

class TimeRange;

// One chart of figures over time, drawn a pixel column at a time: each column
// shows the least and the greatest figure of the rows under it, so a million
// rows draw as fast as a screenful and no spike is lost. Rows a gap apart, or
// with a missing figure between them, are not joined. Wheel, drag and keys
// zoom and pan the time range it shares with the other charts.
//
// The columns are computed when the data, the view or the size change, and
// drawn once into a picture; a paint shows the picture and draws the time
// under the pointer over it, so moving the pointer costs no redraw.
class TrendChart : public QWidget {
    Q_OBJECT

public:
    struct Line {
        QString name;
        korvela::trend::Figures values;  // one a row, NaN where there is none
        QColor color;                    // on a light background
        QColor darkColor;                // on a dark one
        // On an axis of its own at the right, for a figure of another size
        // than the others (SC beside CC, chloride beside CO2).
        bool right = false;
    };

    TrendChart(const QString& title, const QString& unit, TimeRange* range,
               QWidget* parent = nullptr);

    // The rows' times, ascending, and the figures against them; the spans
    // must outlive the chart or the next call.
    void setSeries(std::span<const double> times, std::vector<Line> lines, double gapStep);
    void clearSeries();
    // A band of ± `halfWidth` about zero that the figures should stay in;
    // pixel columns with rows beyond it are marked.
    void setBand(double halfWidth);
    // Rows marked at the foot of the plot: an analyser beyond its range, a pH
    // no working meter shows. Given with the rows' times, same length.
    void setRowMarks(std::span<const korvela::trend::RowState> rows);
    // Only the lowest of charts stacked on one time axis needs its labels.
    void setTimeLabels(bool shown);

    QRect plotRect() const;
    double xOf(double time) const;
    double yOf(double value, bool right = false) const;
    double timeAt(double x) const;
    // The pixel columns of a line as last drawn, and how many columns were
    // marked outside the band.
    const std::vector<korvela::trend::PixelColumn>& columns(int line) const;
    int markedColumns() const { return m_marked; }
    // The memory its block extremes take.
    std::size_t bytesKept() const;
    // How often the picture under the pointer's marks was drawn anew.
    int pictureDraws() const { return m_pictureDraws; }

    // The chart drawn afresh onto an export (a PNG at twice the pixels, an
    // SVG, a PDF), at the painter's origin in its own size: sharp or vector,
    // without the pointer's marks or the focus frame of the screen.
    void paintTo(QPainter& painter);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateView();
    bool decimate();
    void fitAxes();
    void countOutsideBand();
    void layOut();
    // The picture is drawn again at the next paint.
    void invalidate();
    void drawPicture(QPainter& painter);
    void drawHeading(QPainter& painter) const;
    void drawAxes(QPainter& painter) const;
    void drawValueLabels(QPainter& painter, const ValueAxis& axis, bool right) const;
    void drawBand(QPainter& painter) const;
    void drawLines(QPainter& painter) const;
    void drawMarks(QPainter& painter) const;
    void drawRowMarks(QPainter& painter) const;
    void drawPointer(QPainter& painter) const;
    bool dark() const;
    QFont drawingFont() const;
    int topMargin() const;
    int bottomMargin() const;

    QString m_title;
    QString m_unit;
    TimeRange* m_range;
    std::span<const double> m_times;
    std::vector<Line> m_lines;
    std::vector<korvela::trend::BlockExtremes> m_blocks;  // one a line
    double m_gapStep = 0;
    double m_band = 0;
    // The marked rows, few among many: their places and what marks them.
    std::vector<std::pair<std::size_t, korvela::trend::RowMark>> m_rowMarks;
    bool m_timeLabels = true;
    // Where the figures are drawn; measured in the font once, not per point.
    QRect m_plot;

    // The decimation of the view as it was last drawn, kept while only the
    // pointer moves.
    std::vector<std::vector<korvela::trend::PixelColumn>> m_columns;
    double m_cachedFrom = 0;
    double m_cachedTo = 0;
    int m_cachedWidth = -1;
    ValueAxis m_axis;
    ValueAxis m_rightAxis;  // of the lines drawn against the right axis
    bool m_hasRight = false;
    int m_marked = 0;

    QPixmap m_picture;
    bool m_pictureValid = false;
    int m_pictureDraws = 0;

    ChartNavigator m_navigator;
};
