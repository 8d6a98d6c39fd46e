// A throw-away home for one test: settings store, registry and autostart
// folder in a temporary directory, installed as the seams' backends for the
// sandbox's lifetime, and the program identity set. Nothing of the real
// user's files is touched.
#pragma once

#include "marelkon/Autostart.h"
#include "marelkon/ProgramIdentity.h"
#include "marelkon/Registry.h"
#include "marelkon/Services.h"
#include "marelkon/SettingsStore.h"

#include <QTemporaryDir>

namespace marelkon::testing {

class TestSandbox {
public:
    explicit TestSandbox(const ProgramIdentity& identity = DefaultIdentity())
        : settings_(dir_.filePath(QStringLiteral("settings")))
        , registry_(dir_.filePath(QStringLiteral("registry")))
        , autostart_(dir_.filePath(QStringLiteral("autostart")))
        , settingsScope_(settings_)
        , registryScope_(registry_)
        , autostartScope_(autostart_)
        , previousIdentity_(CurrentProgram()) {
        SetProgramIdentity(identity);
    }
    ~TestSandbox() { SetProgramIdentity(previousIdentity_); }
    TestSandbox(const TestSandbox&) = delete;
    TestSandbox& operator=(const TestSandbox&) = delete;

    static ProgramIdentity DefaultIdentity() {
        return {QStringLiteral("TarnP@st"),
                QStringLiteral("TarnP@st"),
                QStringLiteral("Die smarte Em@il-Adresse mit aktivem Spam-Schutz"),
                {3, 2, 37}};
    }

    [[nodiscard]] QString Path(const QString& relative = {}) const {
        return relative.isEmpty() ? dir_.path() : dir_.filePath(relative);
    }
    IniSettingsStore& Settings() { return settings_; }
    FileRegistry& RegistryFiles() { return registry_; }
    XdgAutostart& AutostartFolder() { return autostart_; }

private:
    QTemporaryDir dir_;
    IniSettingsStore settings_;
    FileRegistry registry_;
    XdgAutostart autostart_;
    ScopedService<SettingsStore> settingsScope_;
    ScopedService<Registry> registryScope_;
    ScopedService<Autostart> autostartScope_;
    ProgramIdentity previousIdentity_;
};

} // namespace marelkon::testing
