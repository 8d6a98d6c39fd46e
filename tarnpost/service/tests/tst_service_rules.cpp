// The service's pure rules: reading the query, what the positional values
// mean, which addresses and dates it accepts, and the reply texts.
#include "dienst/engine/AddressRules.h"
#include "dienst/engine/CommandValues.h"
#include "dienst/engine/ReplyCode.h"
#include "dienst/engine/ReplyText.h"
#include "dienst/engine/WireDate.h"
#include "dienst/http/ServiceQuery.h"
#include "dienst/testing/ServiceClient.h"

#include <QTest>

using namespace tarnpost::service;

namespace {

// Signature that every query meant for the service must start with in these tests.
const QByteArray kSignature = "tpq-a7c3k9x2";
// The two service domains passed to the address and value checks.
const QStringList kDomains{QStringLiteral("tarnpost.example"), QStringLiteral("tarnmail.example")};
const QString kMain = QStringLiteral("max@example.org");
// Marks an optional value that is absent in the tables below.
const QString kNone = QStringLiteral("<keiner>");

// Turns an absent optional into kNone so optional fields fit the string columns of the tables.
QString OrNone(const std::optional<QString>& value) {
    return value ? *value : kNone;
}

} // namespace

class ServiceRulesTest : public QObject {
    Q_OBJECT

private slots:
    void parseQuery_data();
    void parseQuery();
    void clientEncodingRoundTrip_data();
    void clientEncodingRoundTrip();
    void commandValues_data();
    void commandValues();
    void mainAddress_data();
    void mainAddress();
    void localPart_data();
    void localPart();
    void reservedLocalParts();
    void wireDate_data();
    void wireDate();
    void replies();
};

void ServiceRulesTest::parseQuery_data() {
    // Columns: the raw query, whether it is addressed to this service, the command, its values and
    // whether every value decoded.
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("forService");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("wellFormed");

    // A query with only the signature is for the service but carries an empty command and no
    // values.
    QTest::newRow("signature alone") << kSignature << true << QString() << QStringList() << true;
    QTest::newRow("command and values") << kSignature + "&auth&max@example.org&geheim" << true
                                        << "auth" << QStringList{kMain, "geheim"} << true;
    // Values split at literal ampersands before their escapes decode, so %26 yields an ampersand
    // inside one value; a literal plus stays a plus and is not read as a blank.
    QTest::newRow("encoded delimiters decode inside their value")
        << kSignature + "&add&a%26b&50%25&x%2By&a+b&%23h" << true << "add"
        << QStringList{"a&b", "50%", "x+y", "a+b", "#h"} << true;
    QTest::newRow("UTF-8 bytes") << kSignature + "&add&%C3%84rger%20x" << true << "add"
                                 << QStringList{QStringLiteral("Ärger x")} << true;
    // Empty pieces are skipped wherever they stand: the first non-empty piece after the signature
    // is the command, here list with the single value a.
    QTest::newRow("empty pieces are left-out values")
        << kSignature + "&&list&&a&&" << true << "list" << QStringList{"a"} << true;
    // The first piece must equal the signature exactly, in case and length; otherwise the parser
    // returns nothing.
    QTest::newRow("other signature")
        << QByteArray("tpq-00000000&auth") << false << QString() << QStringList() << true;
    QTest::newRow("signature in capitals")
        << QByteArray("TPQ-A7C3K9X2&auth") << false << QString() << QStringList() << true;
    QTest::newRow("signature with more behind it")
        << kSignature + "x&auth" << false << QString() << QStringList() << true;
    QTest::newRow("empty query") << QByteArray() << false << QString() << QStringList() << true;
    // A bad escape still yields a query with its command, but with no values and wellFormed false.
    QTest::newRow("not a hex escape")
        << kSignature + "&auth&%zz" << true << "auth" << QStringList() << false;
    QTest::newRow("cut escape") << kSignature + "&auth&ab%4" << true << "auth" << QStringList()
                                << false;
    // %FF%FE decode to bytes that are not valid UTF-8.
    QTest::newRow("not UTF-8") << kSignature + "&auth&%FF%FE" << true << "auth" << QStringList()
                               << false;
    // Builds add with 13 values v0 to v12; the expected list holds those whose index is below
    // kMaxQueryValues.
    QByteArray many = kSignature + "&add";
    QStringList twelve;
    for (int i = 0; i < 13; ++i) {
        many += "&v" + QByteArray::number(i);
        if (i < kMaxQueryValues) {
            twelve << QStringLiteral("v%1").arg(i);
        }
    }
    // An oversized query keeps only the leading values and clears wellFormed.
    QTest::newRow("too many values") << many << true << "add" << twelve << false;
}

void ServiceRulesTest::parseQuery() {
    QFETCH(QByteArray, raw);
    QFETCH(bool, forService);
    QFETCH(QString, command);
    QFETCH(QStringList, values);
    QFETCH(bool, wellFormed);

    const std::optional<ServiceQuery> query = ParseServiceQuery(raw, kSignature);
    // The remaining fields are compared only when the query was recognised as the service's.
    QCOMPARE(query.has_value(), forService);
    if (query) {
        QCOMPARE(query->command, command);
        QCOMPARE(query->values, values);
        QCOMPARE(query->wellFormed, wellFormed);
    }
}

void ServiceRulesTest::clientEncodingRoundTrip_data() {
    QTest::addColumn<QString>("value");
    // Values covering query delimiters, escape characters, control characters, the other printable
    // ASCII signs and characters beyond the BMP.
    QTest::newRow("query delimiters") << QStringLiteral("a&b=c?d/e");
    QTest::newRow("percent, plus and blank") << QStringLiteral("50 % + 1");
    QTest::newRow("umlauts and hash") << QStringLiteral("Grüße#1");
    QTest::newRow("control characters") << QStringLiteral("tab\tline\nend\r");
    QTest::newRow("other printable ASCII") << QStringLiteral("'\"<>|{}^`~!*()[]\\;,@.");
    QTest::newRow("beyond the BMP") << QStringLiteral("€ 😀");
}

void ServiceRulesTest::clientEncodingRoundTrip() {
    QFETCH(QString, value);
    const QByteArray encoded = testing::EncodeClientValue(value);
    // The encoded form may not contain ampersand, hash, blank or plus, each of which has a
    // structural meaning in the query.
    for (char structural : QByteArrayView("&# +")) {
        QVERIFY2(!encoded.contains(structural), encoded.constData());
    }
    // Decoding must give back exactly the original value, including CR, LF, tab and surrogate
    // pairs.
    QCOMPARE(DecodeQueryValue(encoded), std::optional<QString>(value));
}

void ServiceRulesTest::commandValues_data() {
    // Columns: the command and its values, then what the reader must make of them: password,
    // layout code, local part, domain, expiry and new main address, with kNone for an absent
    // optional.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("layoutCode");
    QTest::addColumn<QString>("localPart");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("newMain");

    const QString p = QStringLiteral("geheim");
    const QString d1 = kDomains[0];
    const QString other = QStringLiteral("eve@example.net");
    // Returns the new test data row so each row below reads as row(name) followed by its cells.
    const auto row = [](const char* name) -> QTestData& {
        return QTest::newRow(name);
    };

    // Values are positional: main address, password, then the command's own values.
    row("auth") << "auth" << QStringList{kMain, p} << p << int(kOk) << ""
                << "" << kNone << "";
    // A password may be absent from auth without the layout being wrong.
    row("auth without password") << "auth" << QStringList{kMain} << kNone << int(kOk) << ""
                                 << "" << kNone << "";
    // One value too many for auth gives kAccessDenied.
    row("auth with more values") << "auth" << QStringList{kMain, p, "x"} << p << int(kAccessDenied)
                                 << ""
                                 << "" << kNone << "";
    row("reqpw") << "reqpw" << QStringList{kMain} << kNone << int(kOk) << ""
                 << "" << kNone << "";
    // Without values there is no main address to read.
    row("reqpw without address") << "reqpw" << QStringList{} << kNone << int(kMainAddressInvalid)
                                 << ""
                                 << "" << kNone << "";
    row("reqpw with more values") << "reqpw" << QStringList{kMain, "x"} << kNone
                                  << int(kAccessDenied) << ""
                                  << "" << kNone << "";
    row("list") << "list" << QStringList{kMain, p, kMain} << p << int(kOk) << ""
                << "" << kNone << "";
    // The reader counts values rather than guessing: with two values the second is taken as the
    // password, and list then lacks its target address.
    row("list without password: M taken as password")
        << "list" << QStringList{kMain, kMain} << kMain << int(kAccessDenied) << ""
        << "" << kNone << "";
    row("list for another address")
        << "list" << QStringList{kMain, p, other} << p << int(kAccessDenied) << ""
        << "" << kNone << "";
    // add reads local part, domain, target and an optional dd.MM.yy expiry after the password.
    row("add with expiry") << "add" << QStringList{kMain, p, "shop", d1, kMain, "24.12.30"} << p
                           << int(kOk) << "shop" << d1 << "24.12.30"
                           << "";
    row("add without expiry") << "add" << QStringList{kMain, p, "shop", d1, kMain} << p << int(kOk)
                              << "shop" << d1 << kNone << "";
    // With four values, these rows show a third value that is one of kDomains read as the domain
    // and the plain word shop read as the local part.
    row("add without local part") << "add" << QStringList{kMain, p, d1, kMain} << p
                                  << int(kLocalPartInvalid) << "" << d1 << kNone << "";
    row("add without domain") << "add" << QStringList{kMain, p, "shop", kMain} << p
                              << int(kDomainNotAllowed) << "shop"
                              << "" << kNone << "";
    // Contents are not judged here: a foreign domain and, below, the main address as local part
    // both give kOk, leaving such checks to later steps.
    row("add under a foreign domain")
        << "add" << QStringList{kMain, p, "shop", "evil.example", kMain} << p << int(kOk) << "shop"
        << "evil.example" << kNone << "";
    // The target must be the main address itself.
    row("add forwarding elsewhere")
        << "add" << QStringList{kMain, p, "shop", d1, other} << p << int(kTargetNotAllowed) << ""
        << "" << kNone << "";
    row("add without target") << "add" << QStringList{kMain, p, "shop", d1} << p
                              << int(kAccessDenied) << ""
                              << "" << kNone << "";
    row("add with the main address as local part")
        << "add" << QStringList{kMain, p, kMain, d1, kMain} << p << int(kOk) << kMain << d1 << kNone
        << "";
    // Dropping the password shifts every value left: shop becomes the password and the rest reads
    // like add without a local part.
    row("add without password: local part taken as password")
        << "add" << QStringList{kMain, "shop", d1, kMain} << "shop" << int(kLocalPartInvalid) << ""
        << d1 << kNone << "";
    row("add with three values before the target")
        << "add" << QStringList{kMain, p, "a", "b", "c", kMain} << p << int(kAccessDenied) << ""
        << "" << kNone << "";
    row("add with two values after the target")
        << "add" << QStringList{kMain, p, "a", d1, kMain, "x", "y"} << p << int(kAccessDenied) << ""
        << "" << kNone << "";
    row("date set") << "date" << QStringList{kMain, p, "shop", d1, kMain, "01.02.31"} << p
                    << int(kOk) << "shop" << d1 << "01.02.31"
                    << "";
    row("date clear") << "date" << QStringList{kMain, p, "shop", d1, kMain} << p << int(kOk)
                      << "shop" << d1 << kNone << "";
    // date shares add's layout but reports a missing local part as kNoSuchEntry.
    row("date without local part") << "date" << QStringList{kMain, p, d1, kMain} << p
                                   << int(kNoSuchEntry) << "" << d1 << kNone << "";
    row("del") << "del" << QStringList{kMain, p, "shop", d1, kMain} << p << int(kOk) << "shop" << d1
               << kNone << "";
    // del has no expiry slot, so a value after the target is one too many.
    row("del with a value after the target")
        << "del" << QStringList{kMain, p, "shop", d1, kMain, "24.12.30"} << p << int(kAccessDenied)
        << ""
        << "" << kNone << "";
    // hearen takes the main address again as target and then the new main address.
    row("hearen") << "hearen" << QStringList{kMain, p, kMain, other} << p << int(kOk) << ""
                  << "" << kNone << other;
    row("hearen without new address")
        << "hearen" << QStringList{kMain, p, kMain} << p << int(kNewMainInvalid) << ""
        << "" << kNone << "";
    row("hearen for another account")
        << "hearen" << QStringList{kMain, p, other, other} << p << int(kAccessDenied) << ""
        << "" << kNone << "";
    // Unknown commands are refused as kAccessDenied.
    row("unknown command") << "frob" << QStringList{kMain, p} << p << int(kAccessDenied) << ""
                           << "" << kNone << "";
}

void ServiceRulesTest::commandValues() {
    QFETCH(QString, command);
    QFETCH(QStringList, values);
    QFETCH(QString, password);
    QFETCH(int, layoutCode);
    QFETCH(QString, localPart);
    QFETCH(QString, domain);
    QFETCH(QString, expiry);
    QFETCH(QString, newMain);

    // read.main is the first value, or an empty string when there are none, since
    // QStringList::value returns a default for a missing index.
    const CommandValues read = ReadCommandValues(command, values, kDomains);
    QCOMPARE(read.main, values.value(0));
    QCOMPARE(OrNone(read.password), password);
    QCOMPARE(read.layoutCode, layoutCode);
    // Local part, domain, expiry and new main are compared only for the four codes whose rows fill
    // them in; for other codes the reader's fields are left unchecked.
    if (layoutCode == kOk || layoutCode == kLocalPartInvalid || layoutCode == kDomainNotAllowed ||
        layoutCode == kNoSuchEntry) {
        QCOMPARE(read.localPart, localPart);
        QCOMPARE(read.domain, domain);
        QCOMPARE(OrNone(read.expiry), expiry);
        QCOMPARE(read.newMain, newMain);
    }
}

void ServiceRulesTest::mainAddress_data() {
    // kMainAddressInvalid covers the address's form and its local part, kMainDomainUnknown a
    // domain that is not a valid host name, kMainIsServiceAddress an address under a service
    // domain.
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("code");
    QTest::newRow("plain") << "max@example.org" << int(kOk);
    QTest::newRow("capitals and dots") << "Max.Mustermann@Mail.Example.org" << int(kOk);
    QTest::newRow("empty") << "" << int(kMainAddressInvalid);
    QTest::newRow("no @") << "max" << int(kMainAddressInvalid);
    QTest::newRow("nothing before @") << "@example.org" << int(kMainAddressInvalid);
    QTest::newRow("nothing after @") << "max@" << int(kMainAddressInvalid);
    QTest::newRow("two @") << "a@b@example.org" << int(kMainAddressInvalid);
    QTest::newRow("blank") << "max mustermann@example.org" << int(kMainAddressInvalid);
    QTest::newRow("line break") << "max@example.org\nBcc: x@y.z" << int(kMainAddressInvalid);
    QTest::newRow("umlaut") << "müller@example.org" << int(kMainAddressInvalid);
    QTest::newRow("leading dot") << ".max@example.org" << int(kMainAddressInvalid);
    QTest::newRow("double dot") << "max..x@example.org" << int(kMainAddressInvalid);
    // A local part of 65 characters is one longer than the 64 accepted.
    QTest::newRow("local part of 65")
        << QString(65, u'a') + "@example.org" << int(kMainAddressInvalid);
    QTest::newRow("first service domain") << "max@tarnpost.example" << int(kMainIsServiceAddress);
    // Subdomains of a service domain count too, compared without regard to case.
    QTest::newRow("below the second") << "max@sub.Tarnmail.example" << int(kMainIsServiceAddress);
    QTest::newRow("single label") << "max@localhost" << int(kMainDomainUnknown);
    QTest::newRow("hyphen at a label's start") << "max@-bad.example" << int(kMainDomainUnknown);
    QTest::newRow("underscore") << "max@exa_mple.org" << int(kMainDomainUnknown);
    // A top-level label of digits only is rejected.
    QTest::newRow("numeric top level") << "max@example.123" << int(kMainDomainUnknown);
    QTest::newRow("empty label") << "max@example..org" << int(kMainDomainUnknown);
}

void ServiceRulesTest::mainAddress() {
    QFETCH(QString, address);
    QFETCH(int, code);
    QCOMPARE(CheckMainAddress(address, kDomains), code);
}

void ServiceRulesTest::localPart_data() {
    // Accepted rows use letters, digits, dot, hyphen and underscore up to 64 characters; the
    // rejected rows show blanks, umlauts, plus, at sign, a leading hyphen, a trailing dot and a
    // double dot.
    QTest::addColumn<QString>("localPart");
    QTest::addColumn<int>("code");
    QTest::newRow("word") << "shop" << int(kOk);
    QTest::newRow("digits and hyphen") << "1234-5678" << int(kOk);
    QTest::newRow("dot and underscore") << "a.b_c" << int(kOk);
    QTest::newRow("64 characters") << QString(64, u'x') << int(kOk);
    QTest::newRow("65 characters") << QString(65, u'x') << int(kLocalPartInvalid);
    QTest::newRow("empty") << "" << int(kLocalPartInvalid);
    QTest::newRow("leading blank") << " shop" << int(kLocalPartInvalid);
    QTest::newRow("inner blank") << "sh op" << int(kLocalPartInvalid);
    QTest::newRow("umlaut") << "grüße" << int(kLocalPartInvalid);
    QTest::newRow("leading hyphen") << "-shop" << int(kLocalPartInvalid);
    QTest::newRow("trailing dot") << "shop." << int(kLocalPartInvalid);
    QTest::newRow("double dot") << "a..b" << int(kLocalPartInvalid);
    QTest::newRow("plus") << "a+b" << int(kLocalPartInvalid);
    QTest::newRow("at sign") << "a@b" << int(kLocalPartInvalid);
}

void ServiceRulesTest::localPart() {
    QFETCH(QString, localPart);
    QFETCH(int, code);
    QCOMPARE(CheckLocalPart(localPart), code);
}

void ServiceRulesTest::reservedLocalParts() {
    QVERIFY(IsReservedLocalPart(QStringLiteral("postmaster")));
    QVERIFY(IsReservedLocalPart(QStringLiteral("abuse")));
    QVERIFY(IsReservedLocalPart(QStringLiteral("noreply")));
    QVERIFY(!IsReservedLocalPart(QStringLiteral("shop")));
}

void ServiceRulesTest::wireDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    // Texts are dd.MM.yy with two-digit fields; in these rows the year lands in the 2000s, 03
    // giving 2003 and 24 giving 2024.
    QTest::newRow("Christmas 2003") << "24.12.03" << QDate(2003, 12, 24);
    QTest::newRow("5 March 2004") << "05.03.04" << QDate(2004, 3, 5);
    QTest::newRow("leap day") << "29.02.24" << QDate(2024, 2, 29);
    // 2023 is no leap year, so 29 February is refused rather than rolled over.
    QTest::newRow("no leap day") << "29.02.23" << QDate();
    QTest::newRow("one-digit day") << "1.01.04" << QDate();
    QTest::newRow("hyphens") << "24-12-03" << QDate();
    QTest::newRow("four-digit year") << "24.12.2003" << QDate();
    QTest::newRow("month 13") << "01.13.04" << QDate();
    QTest::newRow("empty") << "" << QDate();
    // Only ASCII digits are read; the same date in Arabic-Indic digits is refused.
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("٢٤.١٢.٠٣") << QDate();
}

void ServiceRulesTest::wireDate() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const std::optional<QDate> parsed = ParseWireDate(text);
    // An absent result compares as an invalid QDate, which is what every rejected row expects.
    QCOMPARE(parsed.value_or(QDate()), date);
    if (date.isValid()) {
        // Formatting a parsed date gives back the original text, so day and month are zero-padded
        // and the year has two digits.
        QCOMPARE(FormatWireDate(date), text);
    }
}

void ServiceRulesTest::replies() {
    const QByteArray sig = "tpr-m4w8q2z6";
    // A bare code reply is the response signature, a colon and the code.
    QCOMPARE(CodeReply(sig, kAddressTaken), QByteArray("tpr-m4w8q2z6:105"));
    AccountStatus status;
    status.level = 250;
    status.freeCount = 10;
    status.activeCount = 3;
    // The auth reply is code 0, an empty field, level, free count, active count and version
    // separated by colons, then the news after a line break; colons inside the news stay as they
    // are and umlauts go out as UTF-8.
    QCOMPARE(AuthReply(sig, status, QStringLiteral("3.2"), QStringLiteral("Neu: a:b\nÄnderung")),
             QByteArray("tpr-m4w8q2z6:0::250:10:3:3.2\nNeu: a:b\n") +
                 QStringLiteral("Änderung").toUtf8());
    AddressRecord dated;
    dated.address = QStringLiteral("shop@tarnpost.example");
    dated.expiry = QDate(2003, 12, 24);
    AddressRecord undated;
    undated.address = QStringLiteral("1234-5678@tarnmail.example");
    // Each address is followed by a semicolon and its expiry as dd.MM.yy, empty when undated;
    // entries are separated by line breaks with none at the end.
    QCOMPARE(ListReply(sig, {dated, undated}),
             QByteArray("tpr-m4w8q2z6:0::shop@tarnpost.example;24.12.03\n"
                        "1234-5678@tarnmail.example;"));
    // An empty list leaves just the code with its two trailing colons.
    QCOMPARE(ListReply(sig, {}), QByteArray("tpr-m4w8q2z6:0::"));
}

QTEST_APPLESS_MAIN(ServiceRulesTest)
#include "tst_service_rules.moc"
