// The about box: program name, version and description, the maker's notice,
// terms of use, and three buttons (look for an update, write to support,
// close). Not modal and without an owner; at most one is open, and asking
// again brings it forward. A dialog, so screen readers announce it as one.
#pragma once

#include "marelkon/AboutContent.h"

#include <QSize>
#include <QDialog>

#include <optional>

class QLabel;

namespace marelkon {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    // `screenPixels` fixes the screen size for placement (tests).
    explicit AboutBox(AboutVariant variant, std::optional<QSize> screenPixels = std::nullopt);

    [[nodiscard]] QString Text() const;

private:
    void Place(std::optional<QSize> screenPixels);

    QLabel* label_ = nullptr;
};

// Shows the program's about box, creating it on first use.
AboutBox* ShowAboutBox(AboutVariant variant, std::optional<QSize> screenPixels = std::nullopt);

// Closes the about box if it is open (the program's close-down).
void CloseAboutBox();

} // namespace marelkon
