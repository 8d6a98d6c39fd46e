// One running service: store, mail, engine, HTTP server and the housekeeping
// timer, put together from the settings. The program main() and the tests'
// fixture both start the service through it.
#pragma once

#include "dienst/Clock.h"
#include "dienst/ServiceSettings.h"
#include "dienst/engine/Housekeeping.h"
#include "dienst/engine/ServiceEngine.h"
#include "dienst/http/HttpServer.h"
#include "dienst/http/ServiceEndpoint.h"
#include "dienst/mail/MailSender.h"
#include "dienst/store/AccountStore.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>

namespace tarnpost::service {

// The outbox or the mail command, as the settings ask.
[[nodiscard]] std::unique_ptr<MailSender> MakeMailSender(const ServiceSettings& settings);

class ServiceHost final : public QObject {
    Q_OBJECT
public:
    ServiceHost(ServiceSettings settings, const Clock& clock, QObject* parent = nullptr);

    // Opens the database, listens, writes the port file and runs the
    // housekeeping once (later on a timer, off the connections' thread); false with a German
    // `error` when any step fails.
    [[nodiscard]] bool Start(QString* error);
    [[nodiscard]] quint16 Port() const;
    HousekeepingResult RunHousekeepingNow();
    [[nodiscard]] const ServiceSettings& Settings() const { return settings_; }
    // For administration beside the requests (levels, free counts).
    [[nodiscard]] AccountStore& Store() { return store_; }

private:
    ServiceSettings settings_;
    const Clock& clock_;
    AccountStore store_;
    std::unique_ptr<MailSender> mailer_;
    ServiceEngine engine_;
    ServiceEndpoint endpoint_;
    QTimer housekeepingTimer_;
    std::atomic<bool> housekeepingRunning_ = false;
    // Last: its destructor waits for the workers that use everything above.
    HttpServer http_;
};

} // namespace tarnpost::service
