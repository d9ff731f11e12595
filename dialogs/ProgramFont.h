#pragma once

class QWidget;

/// Gives a window the program's font: SimSun where installed, else WenQuanYi Micro Hei, at 12 pixels.
void ApplyProgramFont(QWidget *window);
