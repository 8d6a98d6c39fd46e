/*
 * Fills in the service's German mail texts. Each builder sets the sender from the settings, the
 * main address or the given recipient as To, a subject, and a body ending in the common signature.
 * The results go to ComposeMail; nothing here sends mail.
 */
#include "dienst/mail/MailTexts.h"

namespace tarnpost::service {
namespace {

QString Sender(const ServiceSettings& settings) {
    // The display name is fixed, and the address comes from EffectiveMailFrom.
    return QStringLiteral("Tarnpost <%1>").arg(settings.EffectiveMailFrom());
}

QString Signature(const ServiceSettings& settings) {
    // A line "-- " with its trailing space is the usual signature separator, which mail programs
    // use to recognise the signature.
    return QStringLiteral("\n-- \nIhr Tarnpost-Dienst\n%1 · %2\n")
        .arg(settings.website, settings.support);
}

} // namespace

MailMessage PasswordMail(const ServiceSettings& settings, const QString& mainAddress,
                         const QString& password, bool newAccount) {
    MailMessage mail;
    mail.from = Sender(settings);
    mail.to = mainAddress;
    mail.subject = QStringLiteral("Ihr Tarnpost-Passwort");
    QString body = newAccount
                       ? QStringLiteral("Guten Tag,\n\nfür Ihre Adresse %1 wurde soeben ein "
                                        "Tarnpost-Konto eingerichtet.\n\n")
                       : QStringLiteral("Guten Tag,\n\nfür Ihr Tarnpost-Konto %1 wurde soeben "
                                        "ein neues Passwort angefordert.\n\n");
    // The address is filled in before the password line is appended, and the password has its own
    // template, so the body holding the address is never searched for placeholders again.
    body = body.arg(mainAddress);
    body += QStringLiteral("Ihr neues Passwort lautet: %1\n\n").arg(password);
    body += QStringLiteral(
        "Tragen Sie es in Tarnpost auf der Seite \"Konto\" in das Feld für das Passwort ein "
        "und fragen Sie dann Ihren Status ab.\n\n");
    // Only a reset explains that the old password keeps working, since a new account has no old
    // password.
    if (!newAccount) {
        body += QStringLiteral(
            "Falls Sie kein neues Passwort angefordert haben, können Sie diese Nachricht "
            "übergehen: Ihr bisheriges Passwort gilt weiter, bis das neue zum ersten Mal "
            "benutzt wird.\n");
    }
    mail.body = body + Signature(settings);
    return mail;
}

MailMessage ReminderMail(const ServiceSettings& settings, const QString& mainAddress,
                         const QString& address, QDate expiry) {
    // Day, month and four-digit year, separated by dots, as German readers expect.
    const QString day = expiry.toString(QStringLiteral("dd.MM.yyyy"));
    MailMessage mail;
    mail.from = Sender(settings);
    mail.to = mainAddress;
    // The multi-argument arg fills all placeholders in one pass, so "%" text inside the address is
    // not taken as a placeholder.
    mail.subject = QStringLiteral("Tarnpost: %1 läuft am %2 ab").arg(address, day);
    mail.body =
        QStringLiteral("Guten Tag,\n\nIhre Tarnpost-Adresse %1 leitet Mails nur noch bis zum %2 "
                       "an %3 weiter; danach wird sie automatisch gelöscht.\n\n"
                       "Wenn Sie die Adresse länger brauchen, ändern Sie in Tarnpost auf der "
                       "Seite \"Ändern\" ihr Verfallsdatum oder löschen Sie es.\n")
            .arg(address, day, mainAddress) +
        Signature(settings);
    return mail;
}

MailMessage MovedMail(const ServiceSettings& settings, const QString& recipient,
                      const QString& oldMain, const QString& newMain, const QDateTime& when) {
    MailMessage mail;
    mail.from = Sender(settings);
    mail.to = recipient;
    mail.subject = QStringLiteral("Ihr Tarnpost-Konto wurde umgezogen");
    // %4 appears twice, and both places get newMain. The date and time are formatted in the time
    // zone of `when`.
    mail.body = QStringLiteral("Guten Tag,\n\nIhr Tarnpost-Konto %1 wurde am %2 um %3 Uhr auf die "
                               "neue Haupt-Adresse %4 umgezogen, mit allen seinen Adressen. "
                               "Mails an diese Adressen gehen ab jetzt an %4.\n\n"
                               "Wenn Sie das nicht selbst veranlasst haben, wenden Sie sich bitte "
                               "sofort an %5.\n")
                    .arg(oldMain, when.toString(QStringLiteral("dd.MM.yyyy")),
                         when.toString(QStringLiteral("HH:mm")), newMain, settings.support) +
                Signature(settings);
    return mail;
}

} // namespace tarnpost::service
