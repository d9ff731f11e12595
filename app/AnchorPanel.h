#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <vector>

/// A panel whose controls keep their distance to the sides they are anchored to. Places are given
/// for the panel's design size; a control anchored to both opposite sides stretches with the panel.
class AnchorPanel : public QWidget
{
    Q_OBJECT
public:
    AnchorPanel(QSize designSize, QWidget *parent = nullptr);

    void place(QWidget *control, QRect designPlace, Qt::Edges anchors);
    /// Runs after every layout of the panel.
    void setAfterLayout(std::function<void()> afterLayout) { m_afterLayout = std::move(afterLayout); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Placement
    {
        QWidget *control;
        QRect designPlace;
        Qt::Edges anchors;
    };
    void layOut();

    QSize m_designSize;
    std::vector<Placement> m_placements;
    std::function<void()> m_afterLayout;
};
