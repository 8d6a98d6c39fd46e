// Pop3Socket for tests: records the connection requests and everything sent.
#pragma once

#include "Pop3Socket.h"

#include <QList>
#include <QStringList>

namespace kontoblick::testing {

class FakePop3Socket final : public Pop3Socket {
public:
    struct Target {
        QString host;
        quint16 port = 0;
    };

    // Each call appends a target, so reconnects show as separate entries; the socket counts as
    // open until Close.
    void Connect(const QString& host, quint16 port) override {
        connects.append({host, port});
        open = true;
    }
    void Send(const QByteArray& bytes) override {
        sentBytes.append(bytes);
        // One entry per Send call, so a command sent in two pieces shows as two.
        sent.append(QString::fromLatin1(bytes));
    }
    void Close() override {
        open = false;
        ++closes;
    }
    bool IsOpen() const override { return open; }

    // The commands sent, without their CR LF.
    [[nodiscard]] QStringList Commands() const {
        QStringList commands;
        for (const QString& line : sent) {
            // Only a trailing CR LF is removed; a line without one is kept whole.
            commands.append(line.endsWith(QStringLiteral("\r\n")) ? line.chopped(2) : line);
        }
        return commands;
    }

    QList<Target> connects;
    QStringList sent;
    QList<QByteArray> sentBytes;
    bool open = false;
    int closes = 0;
};

} // namespace kontoblick::testing
