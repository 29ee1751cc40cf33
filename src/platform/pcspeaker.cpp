/*
 * Sounds the PC speaker by writing EV_SND/SND_TONE input events to its event node. findDevice
 * picks the node, the constructor opens it write-only, toneOn and toneOff send frequencies under
 * one mutex, and the destructor silences the speaker before closing.
 */
#include "platform/pcspeaker.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace platform {

// Entries are scanned in name order, so the first eventN whose device/name reads "PC Speaker" wins
// and yields devDir/eventN.
QString PcSpeaker::findDevice(const QString &sysDir, const QString &devDir) {
    const QDir sys(sysDir);
    const QStringList events = sys.entryList(
        {QStringLiteral("event*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &e : events) {
        QFile name(sys.filePath(e + QStringLiteral("/device/name")));
        if (name.open(QIODevice::ReadOnly) &&
            QString::fromLatin1(name.readAll()).trimmed() == QLatin1String("PC Speaker"))
            return QDir(devDir).filePath(e);
    }
    return {};
}

PcSpeaker::PcSpeaker(const QString &devicePath) {
    fd_ = ::open(QFile::encodeName(devicePath).constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    // fd_ stays negative, so every later send does nothing and error() explains why.
    if (fd_ < 0)
        error_ = devicePath + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

PcSpeaker::~PcSpeaker() {
    if (fd_ >= 0) {
        send(0);
        ::close(fd_);
    }
}

void PcSpeaker::send(int value) {
    if (fd_ < 0)
        return;
    input_event ev{};
    ev.type = EV_SND;
    ev.code = SND_TONE;
    ev.value = value;
    // A failed write leaves the speaker as it was; the keying goes on.
    [[maybe_unused]] const ssize_t n = ::write(fd_, &ev, sizeof ev);
}

// The mutex serialises tone changes from several threads; toneOn(15) sends 21, toneOn(440) sends
// 440.
void PcSpeaker::toneOn(int hz) {
    std::lock_guard lock(m_);
    // The driver treats 20 Hz and below as silence.
    send(hz > 20 ? hz : 21);
}

void PcSpeaker::toneOff() {
    std::lock_guard lock(m_);
    send(0);
}

} // namespace platform
