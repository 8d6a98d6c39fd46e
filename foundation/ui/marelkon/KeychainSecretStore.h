// The secret store over QtKeychain: on Linux the Secret Service on the
// session bus (GNOME Keyring, KeePassXC; KWallet on KDE), found by QtKeychain
// itself. Never falls back to a file of its own ("insecure fallback" off):
// without a store the caller keeps its value where it was.
//
// A locked store asks the user to unlock it (the desktop's prompt); the
// answer waits for him, without blocking anything. Dismissing the prompt
// answers kUnavailable, also on a read, where libsecret itself reports the
// locked entry as missing.
#pragma once

#include "marelkon/SecretStore.h"

namespace marelkon {

class KeychainSecretStore final : public SecretStore {
public:
    void Read(const QString& service, const QString& key, QObject* context, Done done) override;
    void Write(const QString& service, const QString& key, const QString& text, QObject* context,
               Done done) override;
};

} // namespace marelkon
