/*
 * Ends the process through qFatal with a message naming the seam whose service has no backend
 * installed.
 */
#include "marelkon/Services.h"

#include <QtGlobal>

namespace marelkon::detail {

void MissingService(const char* seamName) {
    qFatal("No backend installed for the seam %s; install one at program start "
           "(InstallService) or in the test (ScopedService).",
           seamName);
}

} // namespace marelkon::detail
