// In-memory form of one registry root as FileRegistry keeps it on disk (the
// .reg-like layout documented in marelkon/Registry.h).
#pragma once

#include "marelkon/Registry.h"

#include <QList>
#include <QString>

#include <optional>

namespace marelkon {

class RegistryHive {
public:
    // Parses the text of a hive file; unreadable lines are skipped.
    static RegistryHive Parse(const QString& text);
    [[nodiscard]] QString Serialize() const;

    [[nodiscard]] bool KeyExists(const QString& subKey) const;
    [[nodiscard]] std::optional<RegistryValue> Value(const QString& subKey,
                                                     const QString& name) const;
    // Creates the key when missing.
    void SetValue(const QString& subKey, const QString& name, const RegistryValue& value);
    // False when key or value is missing.
    bool RemoveValue(const QString& subKey, const QString& name);

    // "A\\B\\" and "\\A\\B" name the key "A\\B".
    [[nodiscard]] static QString NormalizedKey(const QString& subKey);

private:
    struct Entry {
        QString name;
        RegistryValue value;
    };
    struct Key {
        QString path;
        QList<Entry> entries;
    };

    Key* FindKey(const QString& path);
    [[nodiscard]] const Key* FindKey(const QString& path) const;

    QList<Key> keys_;
};

} // namespace marelkon
