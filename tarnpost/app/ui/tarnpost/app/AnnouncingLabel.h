// A label whose new texts screen readers speak: the status line's first
// panel. Qt 6.4 has no announcement event on AT-SPI, and a label's changed
// name is spoken only while it has the focus; a notification that appears
// is spoken wherever the focus is (Orca reads an object of the AT-SPI role
// "notification" when it becomes showing). So the label has that role, and
// Announce shows it anew with the text, which repeats also a text said
// before. Texts set while the same event runs are spoken once, the last.
// SetQuietText changes the text without that. A text may be spoken in a
// fuller form than it is shown (`spoken`); that form is the label's name
// until its text changes.
#pragma once

#include <QLabel>

namespace tarnpost {

class AnnouncingLabel final : public QLabel {
    Q_OBJECT
public:
    explicit AnnouncingLabel(QWidget* parent = nullptr);

    void Announce(const QString& text, const QString& spoken = {});
    void SetQuietText(const QString& text);
    // What a screen reader reads as the label's name.
    [[nodiscard]] QString SpokenText() const;

signals:
    // A text was handed to screen readers to speak.
    void announced(const QString& spoken);

private:
    bool announcementQueued_ = false;
    QString announced_;
    QString spoken_;
};

} // namespace tarnpost
