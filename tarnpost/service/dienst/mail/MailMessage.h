// A plain-text mail of the service (password, reminder) and its RFC 5322
// form: UTF-8 body sent as 8bit, a subject outside ASCII as an RFC 2047
// encoded word, LF line ends as sendmail and mail files expect them.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tarnpost::service {

struct MailMessage {
    QString from; // a checked address, optionally "Name <address>"
    QString to;   // a checked address (AddressRules): no line breaks possible
    QString subject;
    QString body; // LF line ends
};

// The complete message with headers. `messageIdDomain` names the host part
// of the Message-ID.
[[nodiscard]] QByteArray ComposeMail(const MailMessage& message, const QDateTime& date,
                                     const QString& messageIdDomain);

// RFC 2047 "B" encoded word for text outside printable ASCII; ASCII unchanged.
[[nodiscard]] QByteArray EncodeHeaderText(const QString& text);

} // namespace tarnpost::service
