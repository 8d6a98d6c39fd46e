// The first panel of the main window's status bar, as the logic sees it.
#pragma once

#include <QString>

namespace tarnpost {

class StatusLine {
public:
    virtual ~StatusLine() = default;
    // Shows `text`; the window returns to "Bereit" about five seconds later.
    virtual void SetStatusText(const QString& text) = 0;
};

} // namespace tarnpost
