// Seam: delivers one composed mail. The service knows two ways: files in an
// outbox folder (default, for a local user) and a sendmail-compatible
// command (for a real mail server).
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

namespace tarnpost::service {

class MailSender {
public:
    virtual ~MailSender() = default;
    // True once the mail is handed over; on false the reason is logged.
    [[nodiscard]] virtual bool Send(const QString& recipient, const QByteArray& mail) = 0;
};

// Writes each mail as "<time>-<number>.eml" into a folder that only the
// service's user can read (the mails carry passwords). The names sort in
// the order the mails were written.
class OutboxMailer final : public MailSender {
public:
    explicit OutboxMailer(QString folder);
    [[nodiscard]] bool Send(const QString& recipient, const QByteArray& mail) override;

private:
    QString folder_;
    std::atomic<int> sequence_ = 0; // several workers send at once
};

// Pipes each mail into a command such as "/usr/sbin/sendmail -t -i", which
// must take the recipients from the mail's headers; the command line is
// split like a shell would (quotes), never run through a shell. A command
// that does not end within 10 seconds or ends with an exit code other than 0
// has failed.
class CommandMailer final : public MailSender {
public:
    explicit CommandMailer(QString commandLine);
    [[nodiscard]] bool Send(const QString& recipient, const QByteArray& mail) override;

private:
    QString commandLine_;
};

} // namespace tarnpost::service
