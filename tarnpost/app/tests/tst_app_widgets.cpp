#include <QTest>
class AppWidgetsTest : public QObject {
    Q_OBJECT
};
QTEST_MAIN(AppWidgetsTest)
#include "tst_app_widgets.moc"
