#pragma once
// A pseudo-terminal stands in for a serial port: a device node that opens as
// one but has no modem lines, so nothing is keyed and no real serial device
// is ever opened (that would raise DTR and RTS). `slave` is empty when the
// system gave none.

#include <QString>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

struct Pty {
    int master = -1;
    QString slave;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(ptsname(master));
    }
    ~Pty() {
        if (master >= 0)
            ::close(master);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;
};
