// One Kontoblick session for the fuzz targets: the engine with its recording
// host and socket and the message list, logged on over TLS (port 995) to a
// server the target plays. No socket, timer or event loop: a run is a few
// calls, so a target makes thousands of runs per second.
//
// The settings sandbox is made once per process (the engine reads its
// security settings at each log-on); everything else is made per run.
#pragma once

#include "KontoblickIdentity.h"
#include "MessageList.h"
#include "Pop3Engine.h"
#include "kontoblick/testing/FakePop3Socket.h"
#include "kontoblick/testing/RecordingHost.h"
#include "marelkon/Dialogs.h"
#include "marelkon/NetState.h"
#include "marelkon/fuzzing/FuzzInput.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeNetState.h"
#include "marelkon/testing/TestSandbox.h"

#include <QStringList>

namespace kontoblick::fuzzing {

inline const QString kPlainCapabilities = QStringLiteral("+OK\r\nTOP\r\nUSER\r\n.\r\n");
inline const QString kPipeliningCapabilities =
    QStringLiteral("+OK\r\nTOP\r\nUSER\r\nPIPELINING\r\n.\r\n");

inline void MakeSandbox() {
    // Lives as long as the process.
    static auto* sandbox = new marelkon::testing::TestSandbox(KontoblickIdentity());
    (void)sandbox;
}

inline TlsDetails Details() {
    return {QStringLiteral("TLSv1.3"),
            QStringLiteral("TLS_AES_256_GCM_SHA384"),
            {QStringLiteral("AB:CD"),
             QStringLiteral("pop.x.example"),
             QStringLiteral("Test-CA"),
             QDateTime(),
             {},
             {}}};
}

struct WalkRig {
    marelkon::testing::FakeDialogs dialogs;
    marelkon::testing::FakeNetState net;
    marelkon::ScopedService<marelkon::Dialogs> dialogsScope{dialogs};
    marelkon::ScopedService<marelkon::NetState> netScope{net};
    testing::RecordingHost host;
    testing::FakePop3Socket socket;
    MessageList list;
    Pop3Engine engine{host, socket, list};
    // Commands the rig has taken from the socket, without CR LF, and the
    // number of socket writes they came in.
    QStringList commands;
    qsizetype writesTaken = 0;

    explicit WalkRig(int window) {
        engine.SetLogOn(QStringLiteral("pop.x.example"), 995, QStringLiteral("user@x.example"),
                        QStringLiteral("geheim"));
        engine.SetPipelineWindow(window);
    }

    // The commands of each socket write since the last call.
    QList<QStringList> TakeWrites() {
        QList<QStringList> writes;
        for (; writesTaken < socket.sent.size(); ++writesTaken) {
            const QStringList batch =
                socket.sent[writesTaken].split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            commands += batch;
            writes.append(batch);
        }
        return writes;
    }

    // Greeting, capabilities, USER, PASS and STAT, each reply whole.
    void LogOn(const QString& capabilities, const QString& stat) {
        engine.StartSession();
        engine.HandleEncrypted(Details());
        for (const QString& reply :
             {QStringLiteral("+OK ready\r\n"), capabilities, QStringLiteral("+OK\r\n"),
              QStringLiteral("+OK in\r\n"), stat}) {
            engine.HandleReply(reply);
        }
        TakeWrites();
    }

    // Every row: its columns joined; each column must be text a user can
    // be shown.
    [[nodiscard]] QStringList Rows() const {
        QStringList rows;
        for (int position = 1; position <= list.RowCount(); ++position) {
            QStringList texts;
            for (int column = ListColumn::kNumber; column <= ListColumn::kSize; ++column) {
                const QString text = list.Text(position, column);
                FUZZ_CHECK(marelkon::fuzzing::IsShowableText(text));
                texts.append(text);
            }
            rows.append(texts.join(u'|'));
        }
        return rows;
    }

    // The log from the first command of the walk on, as the view received it.
    [[nodiscard]] QString WalkLog() const {
        QString log;
        bool inWalk = false;
        for (const testing::RecordingHost::LogPiece& piece : host.pieces) {
            inWalk = inWalk || piece.text.startsWith(QStringLiteral("--> SEND(1003)"));
            if (inWalk) {
                log += piece.text;
            }
        }
        return log;
    }
};

// "LIST n" or "TOP n 0" with n >= 1: the number, else 0.
inline qint64 WalkNumber(const QString& command, bool* isTop) {
    const QStringList words = command.split(u' ');
    *isTop = words.value(0) == u"TOP";
    if (!((words.size() == 2 && words[0] == u"LIST") ||
          (words.size() == 3 && *isTop && words[2] == u"0"))) {
        return 0;
    }
    bool ok = false;
    const qint64 n = words[1].toLongLong(&ok);
    return ok && n >= 1 && words[1] == QString::number(n) ? n : 0;
}

} // namespace kontoblick::fuzzing
