#pragma once

#include <QStyledItemDelegate>

/// Paints the file list's cells as the style does, with two changes that keep a selected row legible:
/// no focus frame (some styles, Fusion among them, fill it with a translucent tint over the text; the
/// list outlines its current row itself), and a selected row's text in the palette's plain text colour
/// where that stands out more from the highlight than the highlighted-text colour does.
class FileListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    /// The colour a selected row's text has in `palette`: HighlightedText, or Text where that has the
    /// higher contrast with Highlight.
    static QColor selectedTextColour(const QPalette &palette);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
