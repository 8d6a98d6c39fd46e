// The framing of a service reply: "<response signature>:<F0>:<F1>:...".
//
// The signature is compared exactly (case matters); every colon after it
// separates two fields (fields may hold CR and LF); F0 is the reply code,
// read as a number from its leading characters (none gives 0) and rounded
// to a 32-bit whole number, ties to the even one.
#pragma once

#include <QString>
#include <QStringList>

namespace tarnpost {

struct FramedReply {
    // Empty when the reply passed the framing; otherwise the problem text for
    // the communication error, and the other members are empty.
    QString problem;
    qint32 code = 0;
    QStringList fields; // F0, F1, ...
    QString text;       // the whole reply as received

    [[nodiscard]] bool IsValid() const { return problem.isEmpty(); }
    // True when the reply has field n (counting F0 as 0).
    [[nodiscard]] bool HasField(qsizetype n) const { return n < fields.size(); }
};

inline const QString kNoDataProblem =
    QStringLiteral("Keine Daten auf Anfrage an den Tarnpost-Server erhalten.");
inline const QString kIncompleteDataProblem =
    QStringLiteral("Unvollständige Daten auf Anfrage an den Tarnpost-Server erhalten.");

[[nodiscard]] FramedReply FrameReply(const QString& text, const QString& responseSignature);

// The reply code of a field: its leading number, rounded half to even.
[[nodiscard]] qint32 ReplyCodeOf(const QString& field);

} // namespace tarnpost
