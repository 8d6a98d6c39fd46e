// The program's command line and settings file.
//
// Every setting has a long option and a key of the same name in the optional
// settings file (--config, INI format; quote texts that contain commas; "\n"
// in a quoted text is a line break). Where a setting comes from, strongest
// first: command line, settings file, the environment variables Tarnpost
// reads too (TARNPOST_DOMAIN1, TARNPOST_DOMAIN2, TARNPOST_QUERY_SIGNATURE,
// TARNPOST_RESPONSE_SIGNATURE, TARNPOST_SUPPORT, TARNPOST_WEBSITE; see
// tarnpost/shared/ServiceDefaults.h.in), the defaults of ServiceSettings.
#pragma once

#include "dienst/ServiceSettings.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <optional>

namespace tarnpost::service {

struct ProgramRequest {
    enum class Action { kRun, kExportVirtual, kSetAccount, kReadBounce, kShowText };
    Action action = Action::kRun;
    ServiceSettings settings;
    QString exportFile;           // kExportVirtual
    QString account;              // kSetAccount
    std::optional<int> level;     // kSetAccount
    std::optional<int> freeCount; // kSetAccount
    QString text;                 // kShowText: help or version for standard output
};

struct ParsedOptions {
    std::optional<ProgramRequest> request; // nullopt: `error` says what is wrong
    QString error;
};

[[nodiscard]] ParsedOptions ParseProgramOptions(const QStringList& arguments,
                                                const QProcessEnvironment& environment,
                                                const QString& versionText);

} // namespace tarnpost::service
