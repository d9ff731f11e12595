/*
 * Adjusts each cell's style option before the style paints it. The focus state is dropped, and
 * HighlightedText becomes whichever of Text and HighlightedText has the higher WCAG 2 contrast
 * with Highlight.
 */
#include "FileListDelegate.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// Relative luminance and contrast ratio as WCAG 2 defines them.
double Luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

double Contrast(const QColor &a, const QColor &b)
{
    const double first = Luminance(a);
    const double second = Luminance(b);
    // The ratio runs from 1 for equal luminances to 21 for black against white: (1 + 0.05) / (0 +
    // 0.05).
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

} // namespace

QColor FileListDelegate::selectedTextColour(const QPalette &palette)
{
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor highlighted = palette.color(QPalette::HighlightedText);
    const QColor text = palette.color(QPalette::Text);
    // On equal contrast, HighlightedText is kept.
    return Contrast(text, highlight) > Contrast(highlighted, highlight) ? text : highlighted;
}

void FileListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Without the focus flag, the style draws no focus frame.
    option->state &= ~QStyle::State_HasFocus;
    option->palette.setColor(QPalette::HighlightedText, selectedTextColour(option->palette));
}
