// SettingsStore without files, for code that reads settings in a tight loop
// (the fuzz targets log on thousands of times a second). Keeps the stored
// values' rules: a key never written reads as the caller's default.
#pragma once

#include "marelkon/SettingsStore.h"

#include <QHash>
#include <QString>

#include <utility>

namespace marelkon::testing {

class MemorySettingsStore final : public SettingsStore {
public:
    QString Get(const QString& section, const QString& key, const QString& defaultText) override {
        return values.value({section, key}, defaultText);
    }
    void Save(const QString& section, const QString& key, const QString& value) override {
        values.insert({section, key}, value);
    }
    void Remove(const QString& section, const QString& key) override {
        values.remove({section, key});
    }

    QHash<std::pair<QString, QString>, QString> values;
};

} // namespace marelkon::testing
