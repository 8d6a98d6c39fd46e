// Proposals for new addresses, the domain rotation, expiry dates in the wire
// form, the calendar rules and the texts of the page "Neu".
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/ScriptedRandom.h"
#include "tarnpost/app/Calendar.h"
#include "tarnpost/app/ExpiryDates.h"
#include "tarnpost/app/Suggestions.h"

#include <QRegularExpression>
#include <QTest>

using namespace tarnpost;
using marelkon::testing::FakeDialogs;
using marelkon::testing::ScriptedRandom;

namespace {

// r for the digit d: 48 + 9 r rounds to the code of d.
double DigitDraw(int digit) {
    // With the formula above, digit 3 gives r = 0.333…, and 48 + 9 × 0.333… = 51, the code of '3'.
    // So each queued draw produces exactly the wanted digit.
    return digit / 9.0;
}

// Gives the two-digit day.month.year form that NewSuggestion and VerfallLabelText are expected to
// produce, as in "05.03.04".
const QLocale kGerman(QLocale::German, QLocale::Germany);

} // namespace

class NewAddressTest : public QObject {
    Q_OBJECT
private slots:
    // The number of drawn digits depends on which parts are present. With neither part there are 8
    // digits split 4-4. With one part there are 5. With both there are 3, between the prefix and
    // the suffix.
    void composeSuggestion_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("proposal");
        // The scripted digits are 1, 2, 3, ... in drawing order.
        QTest::newRow("neither") << ""
                                 << ""
                                 << "1234-5678";
        QTest::newRow("prefix only") << "shop"
                                     << ""
                                     << "shop-12345";
        QTest::newRow("suffix only") << ""
                                     << "2024"
                                     << "12345-2024";
        QTest::newRow("both") << "shop"
                              << "2024"
                              << "shop-123-2024";
        // Only the outer blanks of each part are trimmed. Inner spaces survive into the proposal,
        // so "mein shop" stays whole.
        QTest::newRow("blanks around dropped, inside kept") << "  mein shop "
                                                            << " x y  "
                                                            << "mein shop-123-x y";
        // Parts made only of blanks are trimmed to nothing, so they take the 8-digit form of the
        // "neither" row.
        QTest::newRow("blanks only count as empty") << "   "
                                                    << " "
                                                    << "1234-5678";
    }
    void composeSuggestion() {
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, proposal);
        ScriptedRandom random;
        // Eight draws cover the longest case, the 4-4 form. Rows with fewer digits leave the later
        // draws unread, so each row starts at 1.
        for (int digit = 1; digit <= 8; ++digit) {
            random.Queue(DigitDraw(digit));
        }
        // While randomScope lives, ComposeSuggestion draws from the scripted source instead of
        // real randomness.
        marelkon::ScopedService<marelkon::RandomSource> randomScope(random);
        // Passing false with no domains keeps "@domain" off, so the result is the local part
        // alone.
        QCOMPARE(ComposeSuggestion(prefix, suffix, false, MailDomains{}), proposal);
    }

    void sampleCarriesTheFirstDomain() {
        ScriptedRandom random;
        marelkon::ScopedService<marelkon::RandomSource> randomScope(random);
        const MailDomains domains{QStringLiteral("eins.test"), QStringLiteral("zwei.test")};
        // Nothing is queued, yet the expected digits are all '0'. The test therefore relies on an
        // empty script yielding draws that map to '0'. Passing true appends the first domain, not
        // the second.
        QCOMPARE(ComposeSuggestion(QStringLiteral("a"), QString(), true, domains),
                 QStringLiteral("a-00000@eins.test"));
    }

    void digitsAreDrawnEachTime() {
        const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{4}$"));
        QSet<QString> seen;
        for (int i = 0; i < 20; ++i) {
            // No scripted source is installed here, so the digits come from the real random
            // source. Twenty proposals must keep the 4-4 form and must not all be equal.
            const QString proposal = ComposeSuggestion(QString(), QString(), false, MailDomains{});
            QVERIFY2(form.match(proposal).hasMatch(), qPrintable(proposal));
            seen.insert(proposal);
        }
        QVERIFY(seen.size() > 1);
    }

    void domainRotation() {
        QCOMPARE(NextDomainIndex(0, 2), 1); // the first proposal shows the second domain
        // With two domains the index alternates: 1 goes to 0, then back to 1. An index of -1
        // starts at 0, and zero domains yield -1.
        QCOMPARE(NextDomainIndex(NextDomainIndex(1, 2), 2), 1); // twice: back again
        QCOMPARE(NextDomainIndex(-1, 2), 0);
        QCOMPARE(NextDomainIndex(0, 0), -1);

        const Suggestion first =
            NewSuggestion(QStringLiteral("p"), QString(), 0, 2, QDate(2004, 3, 5), kGerman);
        // The index returned in first is fed back in, the way a caller would chain proposals. That
        // makes second rotate from 1 back to 0.
        const Suggestion second = NewSuggestion(QStringLiteral("p"), QString(), first.domainIndex,
                                                2, QDate(2004, 3, 5), kGerman);
        QCOMPARE(first.domainIndex, 1);
        QCOMPARE(second.domainIndex, 0);
        QVERIFY(first.localPart.startsWith(QStringLiteral("p-")));
        QCOMPARE(first.purpose, QStringLiteral("Angelegt am 05.03.04 für ... wegen ..."));
    }

    void targetLabel() {
        // The outer blanks of the address are trimmed before it goes into the sentence.
        QCOMPARE(TargetLabelText(QStringLiteral("  ich@web.de ")),
                 QStringLiteral("an und leite alle Mails zu meiner Hauptadresse ich@web.de"));
    }

    void wireDates_data() {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QDate>("date");
        QTest::newRow("05.03.04") << "05.03.04" << QDate(2004, 3, 5);
        QTest::newRow("24.12.03") << "24.12.03" << QDate(2003, 12, 24);
        QTest::newRow("01.01.00") << "01.01.00" << QDate(2000, 1, 1);
        QTest::newRow("29.02.04") << "29.02.04" << QDate(2004, 2, 29);
    }
    void wireDates() {
        QFETCH(QString, wire);
        QFETCH(QDate, date);
        // The calendar starts on a date that no row uses. Matching Value() afterwards therefore
        // proves the wire text was taken, not the fallback date. The row "01.01.00" shows that the
        // two-digit year 00 maps to 2000.
        CalendarModel calendar(QDate(2010, 7, 7));
        QVERIFY(SetCalendarFromWireDate(calendar, wire, QDate(2010, 7, 7)));
        QCOMPARE(calendar.Value(), date);
        QCOMPARE(calendar.Year(), date.year());
        QCOMPARE(CalendarToWireDate(calendar), wire);
        QCOMPARE(WireDate(date), wire);
    }

    void textThatIsNoWireDateLeavesTheDefault_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("garbage") << "bald";
        QTest::newRow("no such day") << "31.02.04";
        QTest::newRow("month 13") << "01.13.04";
        QTest::newRow("two parts") << "05.03";
        QTest::newRow("four-digit year") << "05.03.2004";
        QTest::newRow("signs") << "+5.-3.04";
        QTest::newRow("day 0") << "00.03.04";
    }
    void textThatIsNoWireDateLeavesTheDefault() {
        QFETCH(QString, text);
        CalendarModel calendar(QDate(2010, 7, 7));
        // On failure the calendar is set to the default expiry derived from the date passed in,
        // not left at its constructor date. For 31.01.2004 that is 29.02.2004, the same result as
        // the first defaultExpiryDate row.
        QVERIFY(!SetCalendarFromWireDate(calendar, text, QDate(2004, 1, 31)));
        QCOMPARE(calendar.Value(), QDate(2004, 2, 29));
    }

    void defaultExpiryDate_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("expiry");
        // The expiry is one month later, clamped to the month's last day. So 31 January goes to 29
        // or 28 February, and 31 March goes to 30 April.
        QTest::newRow("31 January, leap year") << QDate(2004, 1, 31) << QDate(2004, 2, 29);
        QTest::newRow("31 January") << QDate(2003, 1, 31) << QDate(2003, 2, 28);
        QTest::newRow("31 March") << QDate(2004, 3, 31) << QDate(2004, 4, 30);
        QTest::newRow("over the year's end") << QDate(2004, 12, 15) << QDate(2005, 1, 15);
    }
    void defaultExpiryDate() {
        QFETCH(QDate, today);
        QFETCH(QDate, expiry);
        QCOMPARE(DefaultExpiryDate(today), expiry);
    }

    void year2000Rule_data() {
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("afterwards");
        QTest::newRow("1999 becomes 2000") << QDate(1999, 7, 14) << 14 << "14.07.2000";
        // The day survives the move to 2000 because 2000 is itself a leap year.
        QTest::newRow("29 February 1996") << QDate(1996, 2, 29) << 29 << "29.02.2000";
        // Day 0 marks that no day was chosen. Only the year is raised to 2000.
        QTest::newRow("no day chosen stays so") << QDate(1999, 7, 1) << 0 << "00.07.2000";
        QTest::newRow("2000 unchanged") << QDate(2000, 1, 1) << 1 << "01.01.2000";
        QTest::newRow("later unchanged") << QDate(2005, 5, 5) << 5 << "05.05.2005";
    }
    void year2000Rule() {
        QFETCH(QDate, shown);
        QFETCH(int, day);
        QFETCH(QString, afterwards);
        CalendarModel calendar(shown);
        calendar.SetDate(shown.year(), shown.month(), day);
        ApplyYear2000Rule(calendar);
        // The text is built from Day, Month and Year instead of Value(). With day 0 the value is a
        // null date, which could not show the month and year that were kept.
        QCOMPARE(QStringLiteral("%1.%2.%3")
                     .arg(calendar.Day(), 2, 10, QLatin1Char('0'))
                     .arg(calendar.Month(), 2, 10, QLatin1Char('0'))
                     .arg(calendar.Year()),
                 afterwards);
    }

    void setYearKeepsTheDayInsideTheMonth() {
        CalendarModel calendar(QDate(2004, 2, 29));
        // Moving 29 February into a non-leap year clamps the day to 28 instead of spilling into
        // March.
        calendar.SetYear(2005);
        QCOMPARE(calendar.Value(), QDate(2005, 2, 28));
        // Clearing the value drops only the day to 0. The shown month stays, and Value() reports
        // null until a day is picked again.
        calendar.SetValue(QDate());
        QCOMPARE(calendar.Day(), 0);
        QCOMPARE(calendar.Month(), 2);
        QVERIFY(calendar.Value().isNull());
    }

    void expiryOfTheNewAddress() {
        CalendarModel calendar(QDate(2004, 3, 5));
        QCOMPARE(NewAddressExpiry(true, calendar), QStringLiteral("05.03.04"));
        calendar.SetValue(QDate());
        // With false and a cleared calendar, no expiry text is produced.
        QCOMPARE(NewAddressExpiry(false, calendar), QString());
    }

    void calendarDayCheck() {
        FakeDialogs dialogs;
        // FakeDialogs records every message instead of showing it. That lets the test count the
        // warnings: none while a day is set, exactly one after it is cleared.
        marelkon::ScopedService<marelkon::Dialogs> dialogsScope(dialogs);
        CalendarModel calendar(QDate(2004, 3, 5));
        QVERIFY(ConfirmCalendarDay(calendar));
        QVERIFY(dialogs.messages.isEmpty());
        calendar.SetValue(QDate());
        QVERIFY(!ConfirmCalendarDay(calendar));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().text,
                 QStringLiteral("Bitte geben Sie im Kalender noch den gewünschten Tag an."));
        QCOMPARE(dialogs.messages.first().style, 64);
    }

    void verfallLabel() {
        // The date uses the two-digit year form, and the two sentences are separated by two
        // carriage returns.
        QCOMPARE(VerfallLabelText(QDate(2004, 3, 5), kGerman),
                 QStringLiteral("Die neue Adresse wird zum 05.03.04 automatisch gelöscht.\r\r"
                                "3 Tage zuvor erhalten Sie eine Erinnerung."));
    }
};

QTEST_APPLESS_MAIN(NewAddressTest)
#include "tst_new_address.moc"
