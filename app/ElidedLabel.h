#pragma once

#include <QLabel>

/// A one-line label that ends its text in "…" where the text is wider than the label, instead of
/// cutting it off. text() stays the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};
