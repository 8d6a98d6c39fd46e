// The command line: "server[:port] mailbox password" reads the mailbox
// (the server as LooksLikeServerName takes it) without the dialog; the name
// of a kept account alone (any case) reads that account with its stored
// password or browser log-on; "/hangup" or "/auflegen" (any case) only ends
// the program; nothing at all is a normal interactive start.
//
// The words are the program's arguments as the shell passed them, so a
// quoted password may hold blanks. Words after the third are ignored.
#pragma once

#include "LogOnData.h"

#include <QStringList>

namespace kontoblick {

struct CommandLineRequest {
    enum class Kind {
        Interactive, // no arguments
        HangUp,      // "/hangup" or "/auflegen"
        LogOn,       // server, mailbox and password given
        Account,     // `accountName` names a kept account
        Error,       // `error` says what is wrong
    };
    Kind kind = Kind::Interactive;
    LogOnData logOn;
    QString accountName; // as the account is named
    QString error;
};

// `accountNames`: the names of the kept accounts.
[[nodiscard]] CommandLineRequest ParseCommandLine(const QStringList& words,
                                                  const QStringList& accountNames = {});

// The question shown for a command-line error (Yes opens the help).
[[nodiscard]] QString CommandLineErrorQuestion(const QString& error);

// At exit: hang up when (online through a modem and started with "/hangup")
// or (this program dialled at its last log-on and did not come from the
// command line).
[[nodiscard]] bool ShouldAskToHangUp(bool online, bool viaModem, bool hangupRequested,
                                     bool dialledHere, bool commandLineMode);

} // namespace kontoblick
