// The German mails the service sends.
#pragma once

#include "dienst/ServiceSettings.h"
#include "dienst/mail/MailMessage.h"

#include <QDate>
#include <QDateTime>

namespace tarnpost::service {

// The password mail: a new account or a new password for `mainAddress`.
[[nodiscard]] MailMessage PasswordMail(const ServiceSettings& settings, const QString& mainAddress,
                                       const QString& password, bool newAccount);

// The reminder that `address` stops forwarding after `expiry`.
[[nodiscard]] MailMessage ReminderMail(const ServiceSettings& settings, const QString& mainAddress,
                                       const QString& address, QDate expiry);

// The notice that the account moved from `oldMain` to `newMain` at `when`,
// addressed to `recipient` (each of the two gets one).
[[nodiscard]] MailMessage MovedMail(const ServiceSettings& settings, const QString& recipient,
                                    const QString& oldMain, const QString& newMain,
                                    const QDateTime& when);

} // namespace tarnpost::service
