// A field of a logged QSO changed in the log grid: taken in the form the
// save stores, or refused with a notice naming the field.

#include "common/qsofields.h"
#include "common/qtext.h"
#include "logging/fieldcheck.h"

#include <QtTest>

class TestFieldCheck : public QObject {
    Q_OBJECT
private slots:
    // Each row holds the text typed into one field and the form checkField must store, so the rows
    // pin both the normal form taken and the limits refused.
    void field_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // "-": refused
        using namespace quill;
        struct Row {
            const char *name;
            int field;
            const char *typed, *stored;
        };
        // Calls and locators are upper-cased, and a call may run to twelve characters
        // (OE/DL1ABC/MM is exactly twelve). Bands are taken by value, not caption. Dates are
        // dd.mm.yy on the real calendar, so 29 February passes in 24 but not in 25. Times need a
        // two-digit hour below 24. Reports have two or three digits, with readability 6 and
        // strength 0 refused. Serials of up to four digits are padded to three.
        const Row rows[] = {
            {"call", Call, "UR5ABD", "UR5ABD"},
            {"call in lower case", Call, "ur5abd", "UR5ABD"},
            {"portable call", Call, "OE/DL1ABC/MM", "OE/DL1ABC/MM"},
            {"call past twelve characters", Call, "OE/DL1ABC/MMX", "-"},
            {"call with a dash", Call, "UR5-ABD", "-"},
            {"call with a blank", Call, "UR5ABD ", "-"},
            {"empty call", Call, "", "-"},
            {"Cyrillic letter in a call", Call, "UR5АBD", "-"},
            {"band value", BandF, "432", "432"},
            {"1.3 GHz by its value", BandF, "1296", "1296"},
            {"band caption, not value", BandF, "1.2", "-"},
            {"band in MHz", BandF, "145", "-"},
            {"mode", ModeF, "SSB", "SSB"},
            {"mode in lower case", ModeF, "fm", "FM"},
            {"hidden mode", ModeF, "RTTY", "-"},
            {"no mode", ModeF, "AM", "-"},
            {"date", Date, "29.02.24", "29.02.24"},
            {"no 29 February", Date, "29.02.25", "-"},
            {"month 13", Date, "01.13.25", "-"},
            {"four-digit year", Date, "01.01.2025", "-"},
            {"date with slashes", Date, "01/01/25", "-"},
            {"time", Time, "23:59", "23:59"},
            {"hour 24", Time, "24:00", "-"},
            {"minute 59", Time, "00:59", "00:59"},
            {"minute 60", Time, "23:60", "-"},
            {"time without colon", Time, "1030", "-"},
            {"time of one-digit hour", Time, "9:30", "-"},
            {"telegraphy report", Rsts, "579", "579"},
            {"telephony report", Rstr, "59", "59"},
            {"report of one digit", Rsts, "7", "-"},
            {"readability 6", Rstr, "699", "-"},
            {"strength 0", Rsts, "509", "-"},
            {"report of four digits", Rsts, "5999", "-"},
            {"serial sent padded", NrS, "7", "007"},
            {"serial sent past 999", NrS, "1000", "1000"},
            {"serial sent of four digits", NrS, "9999", "9999"},
            {"serial sent of five digits", NrS, "12345", "-"},
            {"serial sent with a letter", NrS, "7a", "-"},
            {"serial sent empty", NrS, "", "-"},
            {"serial received padded", NrR, "12", "012"},
            {"serial received of five digits", NrR, "12345", "-"},
            {"locator", Qra, "KO22BB", "KO22BB"},
            {"locator in lower case", Qra, "ko22bb", "KO22BB"},
            {"locator that is none", Qra, "ZZ99ZZ", "-"},
            {"four-character square", Qra, "KO22", "-"},
            {"distance", Qrb, "500", "-"},
            {"points", Pts, "9999", "-"},
            {"notes", Notes, "", "-"},
        };
        for (const Row &r : rows)
            QTest::newRow(r.name) << r.field << QString::fromUtf8(r.typed)
                                  << QString::fromUtf8(r.stored);
    }
    void field() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        const logging::FieldCheck c = logging::checkField(field, typed);
        // A refused check is compared as "-", so each row's expectation covers both the accepted
        // flag and the stored value.
        QCOMPARE(c.accepted ? c.value : QStringLiteral("-"), stored);
        const QString name = quill::qs(quill::kQsoFieldNames[std::size_t(field)]);
        // The refusal must name the field, its kQsoFieldNames entry standing between "Поле " and a
        // blank, exactly when the value is refused; an accepted value carries no such text.
        QCOMPARE(c.refusal.contains(QStringLiteral("Поле ") + name + QLatin1Char(' ')),
                 !c.accepted);
    }

    // What the log computes is not offered for editing at all.
    void computedFieldsAreNotEditable() {
        // Walks every index up to the size of kQsoFieldNames, so a field added there must fall on
        // one side of this rule: Qrb, Pts and Notes are refused whatever is typed, as the last
        // rows above show.
        for (int f = 0; f < int(quill::kQsoFieldNames.size()); ++f)
            QCOMPARE(logging::fieldEditable(f),
                     f != quill::Qrb && f != quill::Pts && f != quill::Notes);
    }
};

// Runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestFieldCheck)
#include "test_fieldcheck.moc"
