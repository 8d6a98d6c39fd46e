// Reads one HTTP/1.x response from the bytes of a connection, without I/O.
//
//   HttpResponseParser parser;
//   parser.Feed(bytes);           // as they arrive
//   parser.EndOfInput();          // the peer closed the connection
//   if (parser.GetState() == HttpResponseParser::State::Complete) {
//       parser.StatusCode(); parser.ReasonPhrase();
//       parser.Header("content-type"); parser.Body();
//   } else if (parser.GetState() == HttpResponseParser::State::Failed) {
//       parser.ErrorText();       // German, says what was wrong
//   }
//
// The body is framed by Content-Length, by the chunked transfer coding or by
// the end of the connection. Interim 1xx responses are skipped. A head longer
// than kMaxHeadBytes, a body longer than kMaxBodyBytes, a malformed status
// line, length or chunk, or a connection that ends early leads to Failed.
// Bytes after the complete response are ignored.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

namespace tarnpost {

class HttpResponseParser {
public:
    enum class State { Head, Body, Complete, Failed };

    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;

    void Feed(QByteArrayView bytes);
    void EndOfInput();

    [[nodiscard]] State GetState() const { return state_; }
    [[nodiscard]] bool NothingReceived() const { return !anythingReceived_; }
    [[nodiscard]] int StatusCode() const { return statusCode_; }
    [[nodiscard]] QByteArray ReasonPhrase() const { return reason_; }
    // The value of the last header of that name (lower case); empty if none.
    [[nodiscard]] QByteArray Header(QByteArrayView lowerCaseName) const;
    [[nodiscard]] const QByteArray& Body() const { return body_; }
    [[nodiscard]] QString ErrorText() const { return errorText_; }

private:
    enum class Framing { Length, Chunked, UntilClose };
    enum class ChunkStep { Size, Data, DataEnd, Trailer };

    void Run();
    bool ParseHead();
    bool ParseStatusLine(QByteArrayView line);
    bool StartBody();
    bool ParseChunked();
    bool TakeLine(QByteArray& line, qsizetype limit);
    void Fail(const QString& text);

    State state_ = State::Head;
    QByteArray buffer_;
    bool anythingReceived_ = false;
    qsizetype headBytes_ = 0;
    bool statusLineRead_ = false;
    int statusCode_ = 0;
    QByteArray reason_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    Framing framing_ = Framing::UntilClose;
    qint64 remaining_ = 0; // Length: body bytes to come; Chunked: of this chunk
    ChunkStep chunkStep_ = ChunkStep::Size;
    QByteArray body_;
    QString errorText_;
};

} // namespace tarnpost
