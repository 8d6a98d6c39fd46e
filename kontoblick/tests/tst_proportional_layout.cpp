// The proportional layout rules on a fake window: what moves and stretches,
// the one-third share of columns 2 to 4, the minimum size, no accumulation.
#include "ProportionalLayout.h"

#include <QTest>

#include <map>

using namespace kontoblick;
using C = LayoutControl;

namespace {

// Holds each control's geometry in a map seeded with the designed layout. LayoutMainWindow reads
// through Geometry and writes through the setters, so a test inspects `controls` afterwards to see
// what the layout did.
class FakeSurface final : public LayoutSurface {
public:
    FakeSurface() {
        // The designed geometry in twips.
        controls = {{C::Window, {0, 0, 9375, 6225}},      {C::Frame2, {60, 60, 9255, 3195}},
                    {C::Frame3, {60, 3360, 9255, 1515}},  {C::Frame4, {120, 2760, 9015, 315}},
                    {C::Frame5, {3660, 4980, 5655, 855}}, {C::Frame6, {60, 4980, 3195, 855}},
                    {C::List, {120, 240, 9015, 2415}},    {C::Log, {120, 240, 9015, 1095}},
                    {C::Column2, {600, 7, 1440, 9}},      {C::Column3, {2040, 7, 1440, 9}},
                    {C::Column4, {3480, 7, 3000, 9}}};
    }
    // at() throws for a control the map was never seeded with, so reading an unknown control fails
    // loudly instead of yielding a zero geometry. The setters use operator[], which would insert
    // one.
    ControlGeometry Geometry(LayoutControl control) const override { return controls.at(control); }
    void SetLeft(LayoutControl control, double value) override { controls[control].left = value; }
    void SetTop(LayoutControl control, double value) override { controls[control].top = value; }
    void SetWidth(LayoutControl control, double value) override { controls[control].width = value; }
    void SetHeight(LayoutControl control, double value) override {
        controls[control].height = value;
    }
    // Changes only the Window entry, as a user dragging the frame would. Every child keeps
    // whatever the last layout pass gave it.
    void Resize(double width, double height) {
        controls[C::Window].width = width;
        controls[C::Window].height = height;
    }
    std::map<LayoutControl, ControlGeometry> controls;
};

// qFuzzyCompare cannot compare against zero, so 1 is added to both sides. That lets the many 0 and
// 60 coordinates be compared as well.
bool Same(const ControlGeometry& a, const ControlGeometry& b) {
    return qFuzzyCompare(1 + a.left, 1 + b.left) && qFuzzyCompare(1 + a.top, 1 + b.top) &&
           qFuzzyCompare(1 + a.width, 1 + b.width) && qFuzzyCompare(1 + a.height, 1 + b.height);
}

} // namespace

class ProportionalLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // The List keeps its designed left and height. The columns keep their designed width, but
    // their top and height come back as 0, although the designed columns have top 7 and height 9.
    void recordsColumnsWithoutTopAndHeight() {
        FakeSurface window;
        ProportionalLayout layout;
        layout.LayoutMainWindow(window, ProportionalLayout::kRecord);
        QCOMPARE(layout.StoredLeft(C::List), 120.0);
        QCOMPARE(layout.StoredHeight(C::List), 2415.0);
        QCOMPARE(layout.StoredWidth(C::Column2), 1440.0);
        QCOMPARE(layout.StoredTop(C::Column2), 0.0);
        QCOMPARE(layout.StoredHeight(C::Column2), 0.0);
    }

    // The last two rows shrink the window below its designed size. Those cases must be treated as
    // zero growth, not as negative growth.
    void followsTheWindow_data() {
        QTest::addColumn<double>("growX");
        QTest::addColumn<double>("growY");
        QTest::newRow("900 wider, 600 higher") << 900.0 << 600.0;
        QTest::newRow("only higher") << 0.0 << 1200.0;
        QTest::newRow("narrower snaps back, higher") << -500.0 << 300.0;
        QTest::newRow("smaller in both") << -100.0 << -100.0;
    }
    void followsTheWindow() {
        QFETCH(double, growX);
        QFETCH(double, growY);
        FakeSurface window;
        const FakeSurface designed;
        ProportionalLayout layout;
        layout.LayoutMainWindow(window, ProportionalLayout::kRecord);
        window.Resize(9375 + growX, 6225 + growY);
        layout.LayoutMainWindow(window, ProportionalLayout::kApply);

        // A smaller window counts as no growth. With growX -500, dx is 0, so the List stays 9015
        // wide and the Window is expected back at 9375.
        const double dx = qMax(0.0, growX);
        const double dy = qMax(0.0, growY);
        QCOMPARE(layout.DeltaWidth(), dx);
        QCOMPARE(layout.DeltaHeight(), dy);
        const auto& c = window.controls;
        auto d = designed.controls;
        // Frame2 and the List stretch both ways. Frame3 and the Log stretch only sideways, and
        // Frame3 also moves down. Frame4 and Frame5 move with the bottom-right corner at fixed
        // size. Frame6 only moves down.
        QVERIFY(Same(c.at(C::Window), {0, 0, 9375 + dx, 6225 + dy}));
        QVERIFY(Same(c.at(C::Frame2), {60, 60, 9255 + dx, 3195 + dy}));
        QVERIFY(Same(c.at(C::List), {120, 240, 9015 + dx, 2415 + dy}));
        QVERIFY(Same(c.at(C::Frame3), {60, 3360 + dy, 9255 + dx, 1515}));
        QVERIFY(Same(c.at(C::Log), {120, 240, 9015 + dx, 1095}));
        QVERIFY(Same(c.at(C::Frame4), {120 + dx, 2760 + dy, 9015, 315}));
        QVERIFY(Same(c.at(C::Frame5), {3660 + dx, 4980 + dy, 5655, 855}));
        QVERIFY(Same(c.at(C::Frame6), {60, 4980 + dy, 3195, 855}));
        // Each column takes a third of the extra width. With growX 900, Column2 becomes 1440 + 300
        // = 1740 and Column4 becomes 3300.
        QVERIFY(qFuzzyCompare(c.at(C::Column2).width, 1440 + dx / 3));
        QVERIFY(qFuzzyCompare(c.at(C::Column3).width, 1440 + dx / 3));
        QVERIFY(qFuzzyCompare(c.at(C::Column4).width, 3000 + dx / 3));
        QCOMPARE(c.at(C::Column2).left, d.at(C::Column2).left);
    }

    // Every apply pass must start from the recorded geometry, not from what the previous pass left
    // behind. Three resizes in a row must therefore leave no trace.
    void repeatedResizesDoNotAccumulate() {
        FakeSurface window;
        ProportionalLayout layout;
        layout.LayoutMainWindow(window, ProportionalLayout::kRecord);
        for (const auto& [width, height] :
             {std::pair{12000.0, 9000.0}, {10000.0, 7000.0}, {15000.0, 11000.0}}) {
            window.Resize(width, height);
            layout.LayoutMainWindow(window, ProportionalLayout::kApply);
        }
        // Back to a maximised size, then restored: as if never resized.
        window.Resize(10275, 6825);
        layout.LayoutMainWindow(window, ProportionalLayout::kApply);
        // 10275 x 6825 is the designed size grown by 900 and 600. Frame3 moves to 3360 + 600 =
        // 3960 and widens to 9255 + 900 = 10155, and Column4 grows by 900 / 3 to 3300.
        QVERIFY(Same(window.controls.at(C::Frame3), {60, 3960, 10155, 1515}));
        QVERIFY(qFuzzyCompare(window.controls.at(C::Column4).width, 3300.0));
        window.Resize(9375, 6225);
        layout.LayoutMainWindow(window, ProportionalLayout::kApply);
        const FakeSurface designed;
        for (const auto& [control, geometry] : designed.controls) {
            // The columns are checked by width alone.
            if (control != C::Column2 && control != C::Column3 && control != C::Column4) {
                QVERIFY(Same(window.controls.at(control), geometry));
            } else {
                QCOMPARE(window.controls.at(control).width, geometry.width);
            }
        }
    }
};

// The fake surface needs no widgets, so no application object is created.
QTEST_APPLESS_MAIN(ProportionalLayoutTest)
#include "tst_proportional_layout.moc"
