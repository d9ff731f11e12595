/*
 * Places child controls from rectangles given at the design size. On each placement and each
 * resize it moves or stretches them by the panel's difference from that size, then runs the
 * after-layout hook.
 */
#include "AnchorPanel.h"

AnchorPanel::AnchorPanel(QSize designSize, QWidget *parent)
    : QWidget(parent)
    , m_designSize(designSize)
{
    resize(designSize);
}

void AnchorPanel::place(QWidget *control, QRect designPlace, Qt::Edges anchors)
{
    control->setParent(this);
    m_placements.push_back({ control, designPlace, anchors });
    layOut();
}

void AnchorPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void AnchorPanel::layOut()
{
    const int dx = width() - m_designSize.width();
    const int dy = height() - m_designSize.height();
    for (const Placement &p : m_placements) {
        QRect r = p.designPlace;
        const bool left = p.anchors.testFlag(Qt::LeftEdge);
        const bool right = p.anchors.testFlag(Qt::RightEdge);
        const bool top = p.anchors.testFlag(Qt::TopEdge);
        const bool bottom = p.anchors.testFlag(Qt::BottomEdge);
        // Design width 400 and panel width 500 give dx 100: a control anchored left and right with
        // width 80 grows to 180, one anchored right only moves 100 right, and any other stays.
        if (left && right)
            r.setWidth(r.width() + dx);
        else if (right)
            r.translate(dx, 0);
        if (top && bottom)
            r.setHeight(r.height() + dy);
        else if (bottom)
            r.translate(0, dy);
        p.control->setGeometry(r);
    }
    if (m_afterLayout)
        m_afterLayout();
}
