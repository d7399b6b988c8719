#pragma once

#include <QIODevice>
#include <QString>
#include <functional>
#include <iosfwd>

namespace korvela::qtshared {

// Writes a file whole or not at all: `write` fills a stream that goes into a
// QSaveFile, which replaces `path` only once everything is written, so a full
// disk or a failed write leaves the file that was there. `write` returns an
// empty text when it wrote everything, else why it stopped. Empty when the
// file is written; else why not.
QString SaveAtomically(const QString& path, const std::function<QString(std::ostream&)>& write);
// The same for a writer of a Qt device: a picture's, say.
QString SaveDeviceAtomically(const QString& path, const std::function<QString(QIODevice&)>& write);

}  // namespace korvela::qtshared
