/*
 * Starts from the window's own font, so only the families and the pixel size change, and child
 * widgets inherit them.
 */
#include "ProgramFont.h"

#include <QFont>
#include <QWidget>

void ApplyProgramFont(QWidget *window)
{
    QFont font = window->font();
    font.setFamilies({ QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei") });
    font.setPixelSize(12);
    window->setFont(font);
}
