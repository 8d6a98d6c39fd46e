/*
 * Puts a PasswordSetting's value into a line edit through WhenLoaded; until it arrives, the field
 * is empty and disabled and shows a waiting note.
 */
#include "marelkon/PasswordField.h"

#include "marelkon/PasswordSetting.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace marelkon {

void FillPasswordField(QLineEdit* field, PasswordSetting& password, std::function<void()> filled) {
    if (!password.IsLoaded()) {
        field->clear();
        field->setEnabled(false);
        field->setPlaceholderText(QStringLiteral("wird aus dem Schlüsselbund geladen …"));
    }
    password.WhenLoaded(field, [field, filled = std::move(filled)](const QString& text) {
        {
            // The blocker keeps setText from emitting textChanged, so handlers that store the text
            // do not run for a value that came from the store.
            const QSignalBlocker quiet(field);
            field->setText(text);
        }
        field->setPlaceholderText(QString());
        field->setEnabled(true);
        if (filled) {
            filled();
        }
    });
}

} // namespace marelkon
