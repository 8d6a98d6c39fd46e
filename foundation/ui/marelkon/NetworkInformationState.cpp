/*
 * Answers whether the network is reachable, using a reachability backend that QNetworkInformation
 * loads once at construction.
 */
#include "marelkon/NetworkInformationState.h"

#include <QNetworkInformation>

namespace marelkon {

NetworkInformationState::NetworkInformationState()
    : haveBackend_(
          QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {}

bool NetworkInformationState::IsOnline() {
    // With no backend or no instance, the answer is online.
    if (!haveBackend_ || QNetworkInformation::instance() == nullptr) {
        return true;
    }
    // Unknown counts as online, so only a definite Disconnected, Local or Site reports offline.
    const auto reachability = QNetworkInformation::instance()->reachability();
    return reachability == QNetworkInformation::Reachability::Online ||
           reachability == QNetworkInformation::Reachability::Unknown;
}

} // namespace marelkon
