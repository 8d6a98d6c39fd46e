// A picture drawn from an SVG resource at whatever size it is given, so it
// stays sharp at every screen resolution. Carries an accessible name, since a
// screen reader cannot read a picture. A click emits clicked().
#pragma once

#include <QSvgRenderer>
#include <QWidget>

namespace marelkon {

class SvgPicture : public QWidget {
    Q_OBJECT
public:
    SvgPicture(const QString& resource, const QString& accessibleName, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    // Draws `svg` from now on, described to screen readers as `accessibleName`
    // (a picture whose words change with the situation).
    void Show(const QByteArray& svg, const QString& accessibleName);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSvgRenderer renderer_;
};

// Renders an SVG resource into an icon with the usual sizes.
[[nodiscard]] QIcon SvgIcon(const QString& resource);

} // namespace marelkon
