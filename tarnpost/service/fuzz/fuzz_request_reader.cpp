// The bytes of one connection to the service, as any client may send them.
// Properties:
// - the requests and the error come out the same whatever the byte splits;
// - after an error the reader keeps answering that error;
// - a request's method and target hold only visible ASCII, and a query's
//   values, percent-encoded again, read back as the same values.
#include "dienst/http/HttpRequestReader.h"
#include "dienst/http/ServiceQuery.h"
#include "marelkon/fuzzing/FuzzInput.h"

#include <QList>

using marelkon::fuzzing::FuzzInput;
using marelkon::fuzzing::SplitChooser;
using tarnpost::service::HttpRequestReader;

namespace {

constexpr int kMaxHeadBytes = 1024;

bool IsVisibleAscii(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (c < 0x21 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// Every result until the reader asks for more, as text to compare.
void TakeResults(HttpRequestReader& reader, QList<QByteArray>& results, int& errorStatus) {
    for (int guard = 0; guard < 10000; ++guard) {
        const HttpRequestReader::Result result = reader.Next();
        if (result.state == HttpRequestReader::State::kNeedMore) {
            return;
        }
        if (result.state == HttpRequestReader::State::kError) {
            FUZZ_CHECK(errorStatus == 0 || errorStatus == result.errorStatus);
            FUZZ_CHECK(reader.Next().errorStatus == result.errorStatus);
            if (errorStatus == 0) {
                results.append(QByteArray::number(result.errorStatus));
            }
            errorStatus = result.errorStatus;
            return;
        }
        const tarnpost::service::HttpRequestHead& head = result.head;
        FUZZ_CHECK(!head.method.isEmpty() && IsVisibleAscii(head.method));
        FUZZ_CHECK(IsVisibleAscii(head.target));
        results.append(head.method + ' ' + head.target + ' ' +
                       QByteArray::number(head.minorVersion) + (head.keepAlive ? " k " : " c ") +
                       head.forwardedFor);
    }
    FUZZ_CHECK(false); // a reader that never asks for more
}

QList<QByteArray> Read(const QByteArray& bytes, SplitChooser* splits) {
    HttpRequestReader reader(kMaxHeadBytes);
    QList<QByteArray> results;
    int errorStatus = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = splits == nullptr ? bytes.size() : splits->Next(64);
        reader.Feed(QByteArrayView(bytes).sliced(at, std::min(length, bytes.size() - at)));
        at += length;
        TakeResults(reader, results, errorStatus);
    }
    return results;
}

void CheckQuery(const QByteArray& target) {
    const qsizetype question = target.indexOf('?');
    if (question < 0) {
        return;
    }
    const QByteArray signature = "tpq-a7c3k9x2";
    const auto query = tarnpost::service::ParseServiceQuery(
        QByteArrayView(target).sliced(question + 1), signature);
    if (!query || !query->wellFormed) {
        return;
    }
    QByteArray again = signature;
    for (const QString& value : QStringList{query->command} + query->values) {
        if (!value.isEmpty()) {
            again += '&' + value.toUtf8().toPercentEncoding();
        }
    }
    const auto reread = tarnpost::service::ParseServiceQuery(again, signature);
    FUZZ_CHECK(reread && reread->wellFormed);
    FUZZ_CHECK(reread->command == query->command || query->command.isEmpty());
    FUZZ_CHECK(reread->values == query->values || query->command.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::uint64_t seed = size;
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 131 + data[i];
    }
    const QList<QByteArray> whole = Read(bytes, nullptr);
    SplitChooser splits(seed);
    FUZZ_CHECK(Read(bytes, &splits) == whole);
    for (const QByteArray& result : whole) {
        const QList<QByteArray> words = result.split(' ');
        if (words.size() > 1) {
            CheckQuery(words[1]);
        }
    }
    // The query alone, as any client may write it.
    CheckQuery('?' + bytes);
    return 0;
}
