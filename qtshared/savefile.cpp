/*
 * Saves through one QSaveFile, with an empty text meaning success at each step. SaveAtomically
 * wraps the device in a stream buffer and hands the work to SaveDeviceAtomically, which opens the
 * file and then commits or cancels it.
 */
#include "qtshared/savefile.h"

#include <QSaveFile>
#include <ostream>
#include <streambuf>

namespace korvela::qtshared {
namespace {

// A stream's buffer that writes into a Qt device, a QSaveFile say.
class DeviceBuffer : public std::streambuf {
public:
    explicit DeviceBuffer(QIODevice* device) : m_device(device) {}

protected:
    // The buffer sets no put area, so a single character comes here and goes straight to the
    // device.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char one = traits_type::to_char_type(c);
        return m_device->write(&one, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize n) override {
        // A short write counts as nothing written, which makes the stream go bad.
        return m_device->write(data, n) == n ? n : 0;
    }

private:
    QIODevice* m_device;
};

}  // namespace

QString SaveAtomically(const QString& path, const std::function<QString(std::ostream&)>& write) {
    return SaveDeviceAtomically(path, [&write](QIODevice& device) {
        DeviceBuffer buffer(&device);
        std::ostream out(&buffer);
        QString why = write(out);
        out.flush();
        // A failed device write shows only in the stream's state; left as an empty text, it would
        // let the file be committed.
        if (why.isEmpty() && !out) {
            why = device.errorString();
        }
        return why;
    });
}

QString SaveDeviceAtomically(const QString& path, const std::function<QString(QIODevice&)>& write) {
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly)) {
        return target.errorString();
    }
    QString why = write(target);
    if (!why.isEmpty()) {
        target.cancelWriting();
        return why;
    }
    if (!target.commit()) {
        return target.errorString();
    }
    return {};
}

}  // namespace korvela::qtshared
