// Installs the Qt backends of the seams that need a display: dialogs, shell,
// clipboard and the network state. Call once after QApplication exists. The
// restart backend is not among them: only Funkstille installs it. Also loads
// Qt's German texts.
#pragma once

namespace marelkon {

void InstallUiServices();

// Installs the desktop's secret store (KeychainSecretStore) for the programs
// that keep passwords: they move them there from the settings file.
void InstallSecretStore();

// Loads Qt's German texts for standard buttons and dialogs and makes German
// the default locale for dates and numbers unless the system's language is
// German already (part of InstallUiServices; tests that look at button
// captions call it alone).
void InstallGermanQtTexts();

} // namespace marelkon
