#include "trendui/exports.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "qtshared/savefile.h"

namespace korvela::trendui {

// Writes the table of the file shown, with the tolerance shown, checked again
// straight into the file: the same rows, verdicts and summary as on screen,
// and no copy of it in memory. Empty when written; else why not.
QString WriteCheckedTable(const TrendLoader::Outcome& outcome, double tolerance,
                          const QString& path) {
    return korvela::qtshared::SaveAtomically(path, [&](std::ostream& out) {
        // A failed write leaves `why` empty and the stream failed, which
        // the file's own error then explains.
        QString why;
        TrendLoader::WriteChecked(outcome, tolerance, out, &why);
        return why;
    });
}

namespace {

QString NotWritten() {
    return QObject::tr("the picture was not written");
}

}  // namespace

bool SavePicture(const QString& path, const QSize& size, const QString& title,
                 const QColor& background, const std::function<void(QPainter&)>& paint) {
    const bool svg = path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
    return korvela::qtshared::SaveDeviceAtomically(
               path,
               [&](QIODevice& device) {
                   if (svg) {
                       QSvgGenerator generator;
                       generator.setOutputDevice(&device);
                       generator.setSize(size);
                       generator.setViewBox(QRect(QPoint(0, 0), size));
                       generator.setTitle(title);
                       QPainter painter;
                       if (!painter.begin(&generator)) {
                           return NotWritten();
                       }
                       painter.fillRect(QRect(QPoint(0, 0), size), background);
                       paint(painter);
                       return painter.end() ? QString() : NotWritten();
                   }
                   // Twice the screen's pixels, so the picture stays sharp in
                   // a report.
                   const qreal scale = 2;
                   QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
                   image.setDevicePixelRatio(scale);
                   image.fill(background);
                   {
                       QPainter painter(&image);
                       paint(painter);
                   }
                   // The picture's format by its name, as QImage::save takes it.
                   QByteArray format = QFileInfo(path).suffix().toLatin1();
                   if (format.isEmpty()) {
                       format = "PNG";
                   }
                   return image.save(&device, format.constData()) ? QString() : NotWritten();
               })
        .isEmpty();
}

}  // namespace korvela::trendui
