// The client side of a SASL mechanism that needs the password (RFC 4422),
// through GNU SASL: SCRAM-SHA-256 (RFC 7677) and PLAIN (RFC 4616).
//
//   SaslClient sasl;
//   sasl.Start("SCRAM-SHA-256", mailbox, password);  // false: not available
//   sasl.Step(challenge) -> the response to send, both base64; nullopt when
//                           the server's data is malformed or proves wrong
//   sasl.Complete()      -> the mechanism ended well; with SCRAM this means
//                           the server proved that it knows the password
//
// Texts go into the mechanism as UTF-8 (SCRAM prepares the password with
// SASLprep). Nothing is logged here; the responses carry secrets.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace kontoblick {

class SaslClient {
public:
    SaslClient();
    ~SaslClient();
    SaslClient(const SaslClient&) = delete;
    SaslClient& operator=(const SaslClient&) = delete;

    // Begins `mechanism` anew, forgetting any earlier one.
    [[nodiscard]] bool Start(const QString& mechanism, const QString& user,
                             const QString& password);
    // The response to the server's challenge (both base64, the challenge
    // may be empty).
    [[nodiscard]] std::optional<QByteArray> Step(const QByteArray& challenge);
    [[nodiscard]] bool Complete() const { return complete_; }
    // Forgets the session and the secrets in it.
    void Reset();

private:
    struct Library;
    struct Session;
    std::unique_ptr<Library> library_;
    std::unique_ptr<Session> session_;
    bool complete_ = false;
};

} // namespace kontoblick
