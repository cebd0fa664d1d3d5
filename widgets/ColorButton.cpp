/*
 * A push button that draws a color swatch and the color's name over its face, and opens a color
 * dialog at each click; an accepted choice becomes the color and repaints the button.
 */
#include "widgets/ColorButton.h"

#include <QColorDialog>
#include <QPainter>

#include "common/OpenBoxes.h"

ColorButton::ColorButton(QWidget* parent)
    : QPushButton(parent)
{
    connect(this, SIGNAL(clicked()), this, SLOT(openDialog()));
}

void ColorButton::setColor(const QColor& color)
{
    buttonColor = color;
    update();
}

QColor ColorButton::color() const
{
    return buttonColor;
}

void ColorButton::openDialog()
{
    QColorDialog dialog(buttonColor, this);
    dialog.setWindowTitle(tr("Select a color"));
    // A rejected dialog yields an invalid QColor, so the color stays as it was.
    const QColor chosen = OpenBoxes::run(&dialog) == QDialog::Accepted ? dialog.selectedColor() : QColor();
    if (chosen.isValid()) {
        setColor(chosen);
    }
}

void ColorButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    // For a 24-pixel viewport, q is 6, the swatch is 48 by 12 at (6, 6), and the name is drawn at
    // x 60 on baseline 18 in a 9-point font.
    const int h = painter.viewport().height();
    const int q = h / 4;
    painter.setPen(QPen(Qt::gray, 0));
    painter.setBrush(QBrush(buttonColor, Qt::SolidPattern));
    painter.drawRect(q, q, 2 * h, h / 2);
    painter.setPen(QPen(Qt::black, 0));
    QFont font = painter.font();
    font.setPointSize(qMax(1, 2 * h / 5));
    painter.setFont(font);
    painter.drawText(int(2.5 * h), 3 * h / 4, buttonColor.name());
}
