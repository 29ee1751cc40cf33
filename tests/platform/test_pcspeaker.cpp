/*
 * Tests PcSpeaker in three ways. First, finding the speaker's input event device in a sysfs-style
 * tree by its "PC Speaker" name. Second, writing EV_SND/SND_TONE input_event records into the
 * opened file, including a final silencing record from the destructor. Third, staying inert when
 * the device path cannot be opened.
 */
#include "platform/pcspeaker.h"

#include <QtTest>

#include <linux/input.h>

using platform::PcSpeaker;

class TestPcSpeaker : public QObject {
    Q_OBJECT
private slots:
    void findsTheSpeakerByName() {
        QTemporaryDir sys;
        // Builds <event>/device/name under the temporary root, the layout findDevice is given to
        // scan; names end in a newline as sysfs name files do.
        auto device = [&](const char *event, const char *name) {
            QDir(sys.path()).mkpath(QStringLiteral("%1/device").arg(event));
            QFile f(sys.filePath(QStringLiteral("%1/device/name").arg(event)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(name);
        };
        device("event0", "AT Translated Set 2 keyboard\n");
        // Only a keyboard is listed, so no match is found and the result is an empty string.
        QCOMPARE(PcSpeaker::findDevice(sys.path(), "/dev/input"), QString());
        device("event3", "PC Speaker\n");
        // The match is reported under the second argument, not the scanned root: "/dev/input" +
        // "event3".
        QCOMPARE(PcSpeaker::findDevice(sys.path(), "/dev/input"), QString("/dev/input/event3"));
    }

    void writesToneEvents() {
        QTemporaryDir dir;
        const QString path = dir.filePath("event9");
        {
            // Creates the empty file that PcSpeaker then opens and writes into, so its records can
            // be read back afterwards.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        {
            PcSpeaker spk(path);
            QVERIFY(spk.isOpen());
            spk.toneOn(800);
            spk.toneOff();
            spk.toneOn(20); // the driver's lowest is 21
            spk.toneOn(2000);
        } // silenced when it goes
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        // Five records: three toneOn calls and one toneOff give four, and the destructor adds a
        // final 0. The 20 Hz request is raised to 21.
        QCOMPARE(raw.size(), qsizetype(5 * sizeof(input_event)));
        const auto *ev = reinterpret_cast<const input_event *>(raw.constData());
        const int values[] = {800, 0, 21, 2000, 0};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(ev[i].type, quint16(EV_SND));
            QCOMPARE(ev[i].code, quint16(SND_TONE));
            QCOMPARE(ev[i].value, values[i]);
        }
    }

    void missingDeviceIsSilent() {
        // Opening fails, so isOpen is false and the error names the path; the tone calls that
        // follow must simply do nothing.
        PcSpeaker spk("/nonexistent/event0");
        QVERIFY(!spk.isOpen());
        QVERIFY(spk.error().contains("/nonexistent/event0"));
        spk.toneOn(800); // nothing happens
        spk.toneOff();
    }
};

QTEST_GUILESS_MAIN(TestPcSpeaker)
#include "test_pcspeaker.moc"
