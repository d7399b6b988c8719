#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <functional>

#include "trendui/trendloader.h"

class QPainter;

// What the trend window writes, each file whole or not at all.
namespace korvela::trendui {

// Writes the table of the file shown, with the tolerance shown, checked again
// straight into the file: the same rows, verdicts and summary as on screen,
// and no copy of it in memory. Empty when written; else why not.
QString WriteCheckedTable(const TrendLoader::Outcome& outcome, double tolerance,
                          const QString& path);

// A picture of `size` painted by `paint` on `background`: SVG for a name
// ending ".svg" (with `title`), else a bitmap at twice the screen's pixels in
// the format its name says. Whether it was written.
bool SavePicture(const QString& path, const QSize& size, const QString& title,
                 const QColor& background, const std::function<void(QPainter&)>& paint);

}  // namespace korvela::trendui
