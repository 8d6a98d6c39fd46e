/*
 * Builds reply bodies as bytes: the signature, a colon, the code and any fields, with the text
 * fields in UTF-8.
 */
#include "dienst/engine/ReplyText.h"

#include "dienst/engine/WireDate.h"

namespace tarnpost::service {

QByteArray CodeReply(const QByteArray& signature, int code) {
    return signature + ':' + QByteArray::number(code);
}

QByteArray AuthReply(const QByteArray& signature, const AccountStatus& status,
                     const QString& versionLine, const QString& news) {
    // Code 0 is followed by an empty field. Example: signature "S", level 1, free 5, active 2,
    // version "v", news "n" gives "S:0::1:5:2:v\nn".
    return signature + ":0::" + QByteArray::number(status.level) + ':' +
           QByteArray::number(status.freeCount) + ':' + QByteArray::number(status.activeCount) +
           ':' + versionLine.toUtf8() + '\n' + news.toUtf8();
}

QByteArray ListReply(const QByteArray& signature, const QList<AddressRecord>& addresses) {
    QByteArray reply = signature + ":0::";
    // LF only goes between records, so there is none at the end, and an empty list gives just
    // "<signature>:0::".
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const AddressRecord& record = addresses[i];
        if (i > 0) {
            reply += '\n';
        }
        reply += record.address.toUtf8() + ';';
        if (record.expiry) {
            reply += FormatWireDate(*record.expiry).toUtf8();
        }
    }
    return reply;
}

} // namespace tarnpost::service
