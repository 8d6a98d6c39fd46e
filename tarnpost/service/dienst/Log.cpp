#include "dienst/Log.h"

namespace tarnpost::service {
Q_LOGGING_CATEGORY(lcDienst, "tarnpost.dienst")
} // namespace tarnpost::service
