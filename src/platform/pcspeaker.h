#pragma once
// The PC speaker through the kernel's "pcspkr" input device: an event
// device that takes EV_SND/SND_TONE events (the frequency in Hz, 0 for
// silence). Writing it needs write access to its /dev/input/event node
// (commonly root only, or a udev rule giving it to a group).

#include "platform/tone.h"

#include <QString>

#include <mutex>

namespace platform {

class PcSpeaker final : public ToneDevice {
public:
    // The event device named "PC Speaker" under sysDir (its event node
    // under devDir); empty when the kernel offers none.
    static QString findDevice(const QString &sysDir = QStringLiteral("/sys/class/input"),
                              const QString &devDir = QStringLiteral("/dev/input"));

    explicit PcSpeaker(const QString &devicePath);
    ~PcSpeaker() override; // silences the speaker
    PcSpeaker(const PcSpeaker &) = delete;
    PcSpeaker &operator=(const PcSpeaker &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    QString error() const { return error_; } // why it did not open

    void toneOn(int hz) override;
    void toneOff() override;

private:
    void send(int value);

    std::mutex m_;
    int fd_ = -1;
    QString error_;
};

} // namespace platform
