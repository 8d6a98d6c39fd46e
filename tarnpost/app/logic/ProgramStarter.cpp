/*
 * Starts programs detached through QProcess; marelkon's DefaultService lookup yields nullptr, no
 * instance, for ProgramStarter.
 */
#include "tarnpost/app/ProgramStarter.h"

#include <QProcess>

namespace tarnpost {

bool DetachedProgramStarter::StartDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

} // namespace tarnpost

namespace marelkon {
template <>
tarnpost::ProgramStarter* DefaultService<tarnpost::ProgramStarter>() {
    return nullptr;
}
} // namespace marelkon
