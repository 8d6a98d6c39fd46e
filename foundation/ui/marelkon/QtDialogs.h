// Dialogs backend: QMessageBox and QInputDialog, titled with the program's
// display name and without an owner window.
#pragma once

#include "marelkon/Dialogs.h"

class QMessageBox;

namespace marelkon {

class QtDialogs final : public Dialogs {
public:
    int MessageBox(const QString& text, int style) override;
    std::optional<QString> InputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override;
    void Beep() override;

    // CR LF and lone CR become LF, which Qt's boxes break lines at.
    [[nodiscard]] static QString DisplayText(const QString& text);
};

} // namespace marelkon
