/*
 * Builds the account page's texts: a fixed hint about the main address, with the example addresses
 * spliced in and two CRLF breaks before its warning paragraph, plus the host list from the given
 * domains with position 0 preselected.
 */
#include "tarnpost/app/AccountTexts.h"

#include "marelkon/TextConstants.h"

namespace tarnpost {

namespace {

// Two addresses at well-known providers; they only show the form.
const QString kExampleAddresses =
    QStringLiteral("max.mustermann@web.de oder erika.mustermann@gmx.de");

} // namespace

AccountTexts InitAccountTexts(const MailDomains& domains) {
    AccountTexts texts;
    texts.mainAddressHint =
        QStringLiteral("INFO: Ihre Haupt-Email-Adresse ist die Adresse, wohin die von Tarnpost "
                       "empfangenen Mails weitergeleitet werden sollen. Das ist z.B. ") +
        kExampleAddresses + QStringLiteral(" usw.") + marelkon::kCRLF + marelkon::kCRLF +
        QStringLiteral("Überprüfen Sie Ihre Adresse genau, denn sonst kann Ihnen a) das Passwort "
                       "nicht zugestellt werden und b) können Sie keine Weiterleitungen Ihrer "
                       "aktiven Tarnpost-Adressen empfangen!");
    // hostList keeps the order List() returns, so selectedHost 0 refers to whatever domain List()
    // puts first.
    texts.hostList = domains.List();
    texts.selectedHost = 0;
    return texts;
}

} // namespace tarnpost
