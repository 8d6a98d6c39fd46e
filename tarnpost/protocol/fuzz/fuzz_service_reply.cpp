// A reply of the address service as any server may send it: the body's
// octets with the Content-Type the server declared, decoded to text, framed
// into its fields and read as an account status. Properties:
// - decoding gives no unpaired surrogate; a body without a declared
//   charset that is valid UTF-8 reads as that UTF-8;
// - the charset label comes out lower-case and unquoted;
// - a framed reply's fields, joined again, are the text after the
//   signature, and its code is the code of field 0;
// - an account status, when one is read, has news without CR.
#include "marelkon/fuzzing/FuzzInput.h"
#include "tarnpost/protocol/AccountStatus.h"
#include "tarnpost/protocol/ReplyDecoding.h"
#include "tarnpost/protocol/ReplyFraming.h"

#include <QStringDecoder>

using marelkon::fuzzing::FuzzInput;

namespace {

bool HasUnpairedSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const QByteArray contentType = input.Piece('\n');
    const QByteArray body = input.Rest();

    const QByteArray charset = tarnpost::CharsetOf(contentType);
    FUZZ_CHECK(charset == charset.toLower());
    FUZZ_CHECK(!(charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"')));

    const QString text = tarnpost::DecodeReplyBody(body, contentType);
    FUZZ_CHECK(!HasUnpairedSurrogate(text));
    if (charset.isEmpty()) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString strict = utf8(body);
        if (!utf8.hasError()) {
            FUZZ_CHECK(text == strict);
        }
    }

    const QString signature = QStringLiteral("tpr-m4w8q2z6");
    for (const QString& reply : {text, signature + u':' + text}) {
        const tarnpost::FramedReply framed = tarnpost::FrameReply(reply, signature);
        if (!framed.IsValid()) {
            FUZZ_CHECK(framed.fields.isEmpty());
            continue;
        }
        FUZZ_CHECK(framed.text == reply);
        FUZZ_CHECK(signature + u':' + framed.fields.join(u':') == reply);
        FUZZ_CHECK(framed.code == tarnpost::ReplyCodeOf(framed.fields.constFirst()));
        if (const auto status = tarnpost::ReadAccountStatus(framed)) {
            FUZZ_CHECK(!status->news.contains(u'\r'));
            FUZZ_CHECK(!status->versionLine.contains(u'\r'));
        }
    }
    return 0;
}
