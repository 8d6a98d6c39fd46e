// Seam: starting a program detached from this one, as the restart after the
// proxy switch does. The program installs DetachedProgramStarter at start;
// nothing is installed by default, so a test that forgot its fake stops
// instead of starting a process.
#pragma once

#include "marelkon/Services.h"

#include <QString>
#include <QStringList>

namespace tarnpost {

class ProgramStarter {
public:
    static constexpr const char* kSeamName = "ProgramStarter";
    virtual ~ProgramStarter() = default;
    // True when the program was started.
    virtual bool StartDetached(const QString& program, const QStringList& arguments) = 0;
};

// QProcess::startDetached.
class DetachedProgramStarter final : public ProgramStarter {
public:
    bool StartDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace tarnpost

namespace marelkon {
template <>
tarnpost::ProgramStarter* DefaultService<tarnpost::ProgramStarter>();
} // namespace marelkon
