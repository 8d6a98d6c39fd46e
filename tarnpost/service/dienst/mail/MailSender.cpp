/*
 * Two MailSender ways of handing over a composed mail: OutboxMailer stores each mail as a file in
 * an owner-only folder, and CommandMailer pipes it into an external program. Neither uses the
 * recipient argument. Both log the cause before returning false.
 */
#include "dienst/mail/MailSender.h"

#include "dienst/Log.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QSaveFile>

#include <unistd.h>

namespace tarnpost::service {
namespace {

constexpr int kCommandTimeoutMs = 10'000;

} // namespace

OutboxMailer::OutboxMailer(QString folder)
    : folder_(std::move(folder)) {}

bool OutboxMailer::Send(const QString& recipient, const QByteArray& mail) {
    Q_UNUSED(recipient)
    QDir dir(folder_);
    // The folder is created if needed and set to owner-only on every send, so a folder that was
    // created or opened up elsewhere is restricted again before a password lands in it.
    if (!dir.mkpath(QStringLiteral(".")) ||
        !QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        qCWarning(lcDienst).noquote() << "Postausgang nicht beschreibbar:" << folder_;
        return false;
    }
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    QString path;
    // The name joins the UTC time, to the millisecond, with a four-digit counter taken from the
    // shared atomic. The counter wraps at 10000, and the loop skips names already taken, so two
    // sends in the same millisecond get different files.
    do {
        path = dir.filePath(QStringLiteral("%1-%2.eml")
                                .arg(stamp)
                                .arg(++sequence_ % 10'000, 4, 10, QLatin1Char('0')));
    } while (QFile::exists(path));
    // Written whole and on the disk before it appears under its name: a full
    // disk fails here, not in the reader's hands.
    QSaveFile file(path);
    // Owner-only permissions are set before any byte is written. The fsync makes the data durable
    // before commit gives the file its final name.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(mail) != mail.size() || !file.flush() || ::fsync(file.handle()) != 0 ||
        !file.commit()) {
        // cancelWriting discards the temporary file, so no partial mail is left under the final
        // name.
        file.cancelWriting();
        ThrottledWarning("outbox", QStringLiteral("Mail kann nicht abgelegt werden: %1 (%2)")
                                       .arg(path, file.errorString()));
        return false;
    }
    return true;
}

CommandMailer::CommandMailer(QString commandLine)
    : commandLine_(std::move(commandLine)) {}

bool CommandMailer::Send(const QString& recipient, const QByteArray& mail) {
    Q_UNUSED(recipient)
    QStringList arguments = QProcess::splitCommand(commandLine_);
    if (arguments.isEmpty()) {
        qCWarning(lcDienst) << "Kein Mail-Befehl eingestellt.";
        return false;
    }
    const QString program = arguments.takeFirst();
    QProcess process;
    // The command's error output goes to the service's own error output, and its standard output
    // is discarded.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // The 10-second limit applies twice: once for starting, and once for finishing after the mail
    // is written.
    if (!process.waitForStarted(kCommandTimeoutMs)) {
        qCWarning(lcDienst).noquote() << "Mail-Befehl startet nicht:" << program;
        return false;
    }
    process.write(mail);
    // Closing the write channel gives the command its end of input, which a sendmail-like program
    // needs before it can finish.
    process.closeWriteChannel();
    if (!process.waitForFinished(kCommandTimeoutMs)) {
        // A command that does not end is killed and waited for before Send returns.
        process.kill();
        process.waitForFinished();
        qCWarning(lcDienst).noquote() << "Mail-Befehl endet nicht:" << program;
        return false;
    }
    // A crash counts as a failure even when the exit code reads 0.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qCWarning(lcDienst).noquote()
            << "Mail-Befehl meldet einen Fehler:" << program << "Code" << process.exitCode();
        return false;
    }
    return true;
}

} // namespace tarnpost::service
