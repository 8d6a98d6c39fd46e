// A secret store for tests: entries in memory, answers from the event loop
// (as the real one), and switches for a missing store and refused writes.
#pragma once

#include "marelkon/SecretStore.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QTimer>

namespace marelkon::testing {

class FakeSecretStore final : public SecretStore {
public:
    void Read(const QString& service, const QString& key, QObject* context, Done done) override {
        ++reads;
        SecretReply reply;
        if (!available) {
            reply.detail = QStringLiteral("no secret service");
        } else if (const auto found = entries.constFind({service, key}); found != entries.cend()) {
            reply = {SecretStatus::kOk, *found, {}};
        } else {
            reply.status = SecretStatus::kNotFound;
        }
        Answer(context, std::move(done), reply);
    }

    // Stored when the answer comes, as a real store takes its time.
    void Write(const QString& service, const QString& key, const QString& text, QObject* context,
               Done done) override {
        ++writes;
        const bool takes = available && !refuseWrites;
        QTimer::singleShot(0, context, [this, service, key, text, takes, done = std::move(done)] {
            if (takes) {
                entries.insert({service, key}, text);
            }
            done({takes ? SecretStatus::kOk : SecretStatus::kUnavailable, {}, {}});
        });
    }

    QHash<QPair<QString, QString>, QString> entries; // (service, key) -> text
    bool available = true;
    bool refuseWrites = false;
    int reads = 0;
    int writes = 0;

private:
    static void Answer(QObject* context, Done done, SecretReply reply) {
        QTimer::singleShot(0, context, [done = std::move(done), reply] { done(reply); });
    }
};

} // namespace marelkon::testing
