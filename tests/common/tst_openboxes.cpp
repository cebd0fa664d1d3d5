#include <QtTest>

#include <QCompleter>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "common/OpenBoxes.h"

class TestOpenBoxes : public QObject
{
    Q_OBJECT

private slots:
    // Steps under a box, through the window system: "o", "S" click a button under it and STOP;
    // "a", "p" type into the box's field, whose completion list (a popup without parent) opens at
    // "a"; "E" Escape; "q" Qt's own modal question over the box. reached: STOPs, other clicks, the
    // field's text, "+list" or "?" while the list or the question is up; none once the box is
    // answered. "o", "S" make their window active, as the window manager does; "g" the field grabs the mouse.
    void onlyTheBoxWhatItOpensAndStopTakeInput_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("reached");
        QTest::newRow("a click under the box, STOP over the completion list") << "oaS" << "1 0 a";
        QTest::newRow("typing on in the completion list, Escape closes it") << "apE" << "0 0 ap";
        QTest::newRow("STOP under Qt's question, Escape answers it") << "qSE" << "1 0 ";
        QTest::newRow("STOP while the box grabs the mouse") << "gS" << "1 0 ";
        QTest::newRow("a box over the box closes the list") << "ab" << "0 0 a?";
    }
    void onlyTheBoxWhatItOpensAndStopTakeInput()
    {
        QFETCH(QString, steps);
        QWidget window;
        QPushButton stop(&window), other(&window);
        other.move(100, 0);
        QSignalSpy stops(&stop, &QPushButton::pressed), others(&other, &QPushButton::pressed);
        OpenBoxes::letThrough(&stop);
        window.show();
        QDialog box(&window);
        box.move(300, 300);
        QLineEdit field(&box);
        field.setCompleter(new QCompleter(QStringList{"alpha", "alpine"}, &field));
        QString reached;
        QTimer user;
        connect(&user, &QTimer::timeout, [&] {
            const QChar step = steps.isEmpty() ? '.' : steps.at(0);
            steps.remove(0, 1);
            if (step == 'o' || step == 'S')
                window.activateWindow();
            if (step == 'o' || step == 'S')
                QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, (step == 'o' ? other : stop).geometry().center());
            else if (step == 'q')
                QTimer::singleShot(0, &box, [&box] { QMessageBox::question(&box, "Tolmo", "Sure?"); });
            else if (step == 'b') // a box the window system does not make active
                QTimer::singleShot(0, &box, [&box] { QDialog tip(&box, Qt::ToolTip); OpenBoxes::run(&tip); });
            else if (step == 'g')
                field.grabMouse();
            else if (step != '.')
                QTest::keyClicks(nullptr, step == 'E' ? "\x1b" : QString(step));
            else if (reached.isEmpty())
                reached = QString("%1 %2 %3").arg(stops.size()).arg(others.size()).arg(field.text())
                          + (QApplication::activePopupWidget() ? "+list" : "") + (OpenBoxes::top() != &box ? "?" : "");
            else if (auto* top = qobject_cast<QDialog*>(OpenBoxes::top()))
                top->reject();
        });
        user.start(10);
        OpenBoxes::run(&box);
        QTEST(reached, "reached");
    }
};

QTEST_MAIN(TestOpenBoxes)
#include "tst_openboxes.moc"
