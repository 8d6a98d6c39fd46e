// The log-on data (server, port, mailbox, password): how the server text is
// read and which input can be sent at all. Accounts.h keeps it.
//
// The password "PASS" of the first account is a PasswordSetting: in the
// desktop's secret store when there is one, else scrambled in the settings.
#pragma once

#include "marelkon/PasswordSetting.h"

#include <QString>

namespace kontoblick {

inline constexpr qint32 kDefaultPort = 110;
// Every TCP port can be given; a 16-bit signed limit would refuse half of them.
inline constexpr qint32 kHighestPort = 65535;

// Placeholders shown in the empty fields, under reserved names.
inline const QString kExampleServer = QStringLiteral("pop.beispiel.example");
inline const QString kExampleMailbox = QStringLiteral("ihr.name@beispiel.example");

struct ServerAndPort {
    QString server;
    qint32 port = kDefaultPort;
};

struct LogOnData {
    QString server;
    qint32 port = kDefaultPort;
    QString mailbox;
    QString password;
};

// The texts of the log-on dialog's three fields.
struct LogOnFields {
    QString server; // ServerFieldText
    QString mailbox;
    QString password; // empty while the secret store has not answered
};

// The mailbox password, one for the program's run.
[[nodiscard]] marelkon::PasswordSetting& MailboxPassword();

// "host:port" splits at the first ":"; the port is the value of the leading
// digits of the rest, 110 when that is not 1 to 65535. Without ":", the whole
// text is the server and the port 110. An IPv6 literal is written in
// brackets, "[::1]" or "[::1]:995"; the server is then the address without
// them.
[[nodiscard]] ServerAndPort ParseServerAndPort(const QString& text);

// The text of the dialog's server field: the server (an IPv6 literal in
// brackets), ":" and the port unless it is 110.
[[nodiscard]] QString ServerFieldText(const QString& server, qint32 port);

// A server name that the command line takes: it holds a dot, is an IPv6
// literal or is "localhost" (any case).
[[nodiscard]] bool LooksLikeServerName(const QString& server);

// The log-on data from the dialog's fields: server text and mailbox without
// leading and trailing blanks, the password exactly as typed.
[[nodiscard]] LogOnData LogOnFromFields(const LogOnFields& fields);

// The longest mailbox and password: "USER " or "PASS " and CR LF around
// them make a command of at most 255 octets (RFC 2449).
inline constexpr qsizetype kMaxLogOnFieldLength = 255 - 7;

// Why this input cannot go to the server, or empty when it can: a line break
// in any field would let it add commands of its own, a character outside
// Windows-1252 has no byte on the line (nor in the scrambled setting), and a
// mailbox or password longer than kMaxLogOnFieldLength makes an overlong
// command.
[[nodiscard]] QString LogOnInputProblem(const LogOnData& data);

// The text of the "&Zusatzinfo" button's message box.
[[nodiscard]] QString PortHelpText();

} // namespace kontoblick
