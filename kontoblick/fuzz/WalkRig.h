// One Kontoblick session for the fuzz targets: the engine with its recording
// host and socket and the message list, logged on over TLS (port 995) to a
// server the target plays. No socket, timer, event loop or file: a run is a
// few calls.
//
// What a run costs is mostly allocation (under AddressSanitizer above all),
// so what outlives a session in the program outlives a run here: the seams
// (settings in memory, dialogs, network state) and the message list, which a
// log-on empties. Engine, host, socket and settings start afresh with every
// run, so a finding replays from its input alone.
#pragma once

#include "KontoblickIdentity.h"
#include "MessageList.h"
#include "Pop3Engine.h"
#include "kontoblick/testing/FakePop3Socket.h"
#include "kontoblick/testing/RecordingHost.h"
#include "marelkon/Dialogs.h"
#include "marelkon/NetState.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/fuzzing/FuzzInput.h"
#include "marelkon/testing/FakeDialogs.h"
#include "marelkon/testing/FakeNetState.h"
#include "marelkon/testing/MemorySettingsStore.h"

#include <QStringList>

#include <optional>

namespace kontoblick::fuzzing {

inline const QString kPlainCapabilities = QStringLiteral("+OK\r\nTOP\r\nUSER\r\n.\r\n");
inline const QString kPipeliningCapabilities =
    QStringLiteral("+OK\r\nTOP\r\nUSER\r\nPIPELINING\r\n.\r\n");

// The process's stand-ins for the seams the engine uses.
struct Seams {
    marelkon::testing::MemorySettingsStore settings;
    marelkon::testing::FakeDialogs dialogs;
    marelkon::testing::FakeNetState net;
};

inline Seams& InstalledSeams() {
    // Lives as long as the process.
    static Seams* seams = [] {
        auto* made = new Seams;
        marelkon::InstallService<marelkon::SettingsStore>(&made->settings);
        marelkon::InstallService<marelkon::Dialogs>(&made->dialogs);
        marelkon::InstallService<marelkon::NetState>(&made->net);
        marelkon::SetProgramIdentity(KontoblickIdentity());
        return made;
    }();
    return *seams;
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

class WalkRig {
public:
    // Empties what the last run left and makes a new engine.
    void Begin(int window) {
        Seams& seams = InstalledSeams();
        seams.settings.values.clear();
        seams.dialogs.messages.clear();
        session_.reset();
        session_.emplace(list);
        commands.clear();
        writesTaken = 0;
        Engine().SetLogOn(QStringLiteral("pop.x.example"), 995, QStringLiteral("user@x.example"),
                          QStringLiteral("geheim"));
        Engine().SetPipelineWindow(window);
    }

    // Forgets the session and the rows. A target may hand the engine pieces
    // of its input without a copy (QString::fromRawData), which the engine
    // and the list may still point into; nothing does after this.
    void End() {
        session_.reset();
        list.Clear();
    }

    [[nodiscard]] Pop3Engine& Engine() { return session_->engine; }
    [[nodiscard]] testing::RecordingHost& Host() { return session_->host; }
    [[nodiscard]] const testing::RecordingHost& Host() const { return session_->host; }
    [[nodiscard]] testing::FakePop3Socket& Socket() { return session_->socket; }
    [[nodiscard]] const marelkon::testing::FakeDialogs& Dialogs() const {
        return InstalledSeams().dialogs;
    }

    // The commands of each socket write since the last call.
    QList<QStringList> TakeWrites() {
        QList<QStringList> writes;
        const QStringList& sent = Socket().sent;
        for (; writesTaken < sent.size(); ++writesTaken) {
            const QStringList batch =
                sent[writesTaken].split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            commands += batch;
            writes.append(batch);
        }
        return writes;
    }

    // Greeting, capabilities, USER, PASS and STAT, each reply whole.
    void LogOn(const QString& capabilities, const QString& stat) {
        Engine().StartSession();
        Engine().HandleEncrypted(Details());
        for (const QString& reply :
             {QStringLiteral("+OK ready\r\n"), capabilities, QStringLiteral("+OK\r\n"),
              QStringLiteral("+OK in\r\n"), stat}) {
            Engine().HandleReply(reply);
        }
        TakeWrites();
    }

    // Every row: its columns joined; with `checked`, each column must be
    // text a user can be shown.
    [[nodiscard]] QStringList Rows(bool checked = true) const {
        QStringList rows;
        rows.reserve(list.RowCount());
        for (int position = 1; position <= list.RowCount(); ++position) {
            QString row;
            for (int column = ListColumn::kNumber; column <= ListColumn::kSize; ++column) {
                const QString text = list.Text(position, column);
                FUZZ_CHECK(!checked || marelkon::fuzzing::IsShowableText(text));
                row += text;
                row += u'|';
            }
            rows.append(row);
        }
        return rows;
    }

    // The log from the first command of the walk on, as the view received it.
    [[nodiscard]] QString WalkLog() const {
        QString log;
        bool inWalk = false;
        for (const testing::RecordingHost::LogPiece& piece : Host().pieces) {
            inWalk = inWalk || piece.text.startsWith(QStringLiteral("--> SEND(1003)"));
            if (inWalk) {
                log += piece.text;
            }
        }
        return log;
    }

    MessageList list;
    // Commands the rig has taken from the socket, without CR LF, and the
    // number of socket writes they came in.
    QStringList commands;
    qsizetype writesTaken = 0;

private:
    struct Session {
        explicit Session(MessageList& list)
            : engine(host, socket, list) {}
        testing::RecordingHost host;
        testing::FakePop3Socket socket;
        Pop3Engine engine;
    };
    std::optional<Session> session_;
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
