/*
 * Keeps one running Tarnpost per user: the first start holds a lock file and listens on a local
 * socket beside it, and a later start sends its command line there instead of running. The message
 * is one line of activation token, tab and command line, answered with "OK\n"; the receiver emits
 * commandLineReceived with both parts. Without a runtime folder or a usable lock, Claim answers
 * kAlone and each start runs on its own.
 */
#include "tarnpost/app/InstanceGuard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace tarnpost {

namespace {

constexpr int kConnectMilliseconds = 300;
constexpr int kAnswerMilliseconds = 2000;
constexpr int kRetryMilliseconds = 100;
constexpr qsizetype kMaxTokenLength = 512;
const QByteArray kAnswer = QByteArrayLiteral("OK\n");

QString FolderOrDefault(const QString& folder) {
    // An empty folder means the per-user runtime location, which can itself be empty.
    return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                            : folder;
}

// Never a path relative to wherever the program was started.
QString PathIn(const QString& folder, const QString& name) {
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

} // namespace

InstanceGuard::InstanceGuard(QString folder, QObject* parent)
    : QObject(parent)
    , socketPath_(PathIn(FolderOrDefault(folder), QStringLiteral("tarnpost.socket")))
    , lock_(PathIn(FolderOrDefault(folder), QStringLiteral("tarnpost.lock"))) {
    // A lock left by a crashed Tarnpost names a process that is gone:
    // QLockFile takes it over.
    lock_.setStaleLockTime(0);
    // Only the same user can connect to the socket.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.setMaxPendingConnections(kMaxPendingConnections);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceGuard::OnNewConnection);
}

InstanceGuard::~InstanceGuard() {
    server_.close();
}

InstanceGuard::Role InstanceGuard::Claim(const QString& commandLine, bool mayHandOver,
                                         int waitMilliseconds) {
    if (socketPath_.isEmpty()) {
        return Role::kAlone; // no runtime folder for the user
    }
    // Each pass tries the lock, then a handover, sleeping 100 ms between passes until
    // waitMilliseconds have passed; a zero wait makes one pass.
    const QDeadlineTimer deadline(waitMilliseconds);
    for (;;) {
        if (lock_.tryLock(0)) {
            // Listening can fail while the lock is held; the start then runs alone.
            return Listen() ? Role::kFirst : Role::kAlone;
        }
        if (lock_.error() != QLockFile::LockFailedError) {
            return Role::kAlone; // the folder cannot hold a lock: no guard
        }
        // The running one may still be starting up (not listening yet).
        if (mayHandOver && HandOver(commandLine)) {
            return Role::kHandedOver;
        }
        if (deadline.hasExpired()) {
            return Role::kAlone;
        }
        QThread::msleep(kRetryMilliseconds);
    }
}

void InstanceGuard::SetActivationToken(const QString& token) {
    // An opaque word of the compositor's; one that could break the line
    // is no token.
    const bool plain = std::all_of(token.cbegin(), token.cend(), [](QChar ch) {
        // Only printable ASCII without blanks: no tab or line break can split the message, and
        // toLatin1 in HandOver keeps every character.
        return ch.unicode() > 0x20 && ch.unicode() < 0x7F;
    });
    // A token longer than 512 characters or with any other character is dropped, so an empty token
    // is sent.
    activationToken_ = plain && token.size() <= kMaxTokenLength ? token : QString();
}

bool InstanceGuard::Listen() {
    // The lock is ours: a socket file left behind belongs to nobody.
    QLocalServer::removeServer(socketPath_);
    if (!server_.listen(socketPath_)) {
        qWarning("Tarnpost cannot listen for later starts on %s: %s", qUtf8Printable(socketPath_),
                 qUtf8Printable(server_.errorString()));
        return false;
    }
    return true;
}

bool InstanceGuard::HandOver(const QString& commandLine) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kConnectMilliseconds)) {
        return false;
    }
    // The line is cut to kMaxLineBytes - 1 bytes and any line break inside turned to a space, so
    // with its closing '\n' it fits the receiver's limit and stays one line.
    QByteArray line = activationToken_.toLatin1() + '\t' + commandLine.toUtf8();
    line = line.left(kMaxLineBytes - 1);
    line.replace('\n', ' ');
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(kAnswerMilliseconds)) {
        return false;
    }
    QByteArray answer;
    const QDeadlineTimer deadline(kAnswerMilliseconds);
    // Reads until the three answer bytes are in or the 2000 ms run out; anything but a leading
    // "OK\n" counts as failure, and Claim then retries or runs alone.
    while (answer.size() < kAnswer.size() && !deadline.hasExpired() &&
           socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        answer += socket.readAll();
    }
    return answer.startsWith(kAnswer);
}

void InstanceGuard::OnNewConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (pending_ >= kMaxPendingConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++pending_;
        // Each connection gets its own buffer, freed by finish; finish acts once, guarded by the
        // socket's "finished" property, whichever of timeout, disconnection or a full line comes
        // first.
        auto* buffer = new QByteArray;
        auto finish = [this, socket, buffer] {
            if (socket->property("finished").toBool()) {
                return;
            }
            socket->setProperty("finished", true);
            --pending_;
            delete buffer;
            socket->deleteLater();
        };
        // The timer lives on the socket, so it goes with the socket and cannot fire after it is
        // deleted.
        QTimer::singleShot(kReadMilliseconds, socket, [socket, finish] {
            socket->abort(); // too slow: cut off unread
            finish();
        });
        connect(socket, &QLocalSocket::disconnected, this, finish);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, finish] {
            if (socket->property("finished").toBool()) {
                return;
            }
            *buffer += socket->read(kMaxLineBytes - buffer->size() + 1);
            const qsizetype end = buffer->indexOf('\n');
            if (end < 0) {
                if (buffer->size() >= kMaxLineBytes) {
                    socket->abort(); // no line, only bulk
                    finish();
                }
                return;
            }
            const QByteArray received = buffer->left(end);
            const qsizetype tab = received.indexOf('\t');
            // Text before the first tab is the token; without a tab, mid(0) makes the whole line
            // the command line and the token empty.
            const QString token = tab < 0 ? QString() : QString::fromLatin1(received.left(tab));
            const QString commandLine = QString::fromUtf8(received.mid(tab + 1));
            socket->write(kAnswer);
            socket->flush();
            socket->disconnectFromServer();
            finish();
            // Emitted after finish, which only schedules the socket's deletion; the answer has
            // already been written to the sender.
            emit commandLineReceived(commandLine, token);
        });
    }
}

} // namespace tarnpost
