/*
 * Checks that a service reply starts with the expected signature before its first colon, and
 * splits the remainder on colons into fields. The first field's leading number, rounded half-even,
 * becomes the reply code.
 */
#include "tarnpost/protocol/ReplyFraming.h"

#include "marelkon/NumberConversion.h"

namespace tarnpost {

qint32 ReplyCodeOf(const QString& field) {
    return marelkon::RoundHalfEven(marelkon::LeadingNumber(field));
}

FramedReply FrameReply(const QString& text, const QString& responseSignature) {
    FramedReply reply;
    if (text.isEmpty()) {
        reply.problem = kNoDataProblem;
        return reply;
    }
    const qsizetype colon = text.indexOf(u':');
    // For example, "SIG:0:abc" with signature "SIG" gives fields "0" and "abc" and code 0. A
    // missing colon or another prefix marks the data incomplete.
    if (colon < 0 || QStringView(text).left(colon) != responseSignature) {
        reply.problem = kIncompleteDataProblem;
        return reply;
    }
    reply.text = text;
    // split always gives at least one element, even for "SIG:", so constFirst has a field to read.
    reply.fields = text.mid(colon + 1).split(u':');
    reply.code = ReplyCodeOf(reply.fields.constFirst());
    return reply;
}

} // namespace tarnpost
