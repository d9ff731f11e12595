#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

struct Settings;

/// Where the main window opens, frame excluded: its size, and its top-left corner when it is to be put
/// somewhere rather than where the window manager puts it.
struct WindowPlace
{
    QSize size;
    std::optional<QPoint> topLeft;

    bool operator==(const WindowPlace &) const = default;
};

/// The place for the window from what `stored` holds. `screens` are the screens' available areas, the
/// primary screen's first; `positionsAllowed` is false on a platform that does not let a window place
/// itself. The stored corner is used only when the middle of the window's top edge lies on one of the
/// screens. The stored size, or `defaultSize` when none is stored, is bounded by the available size of
/// the screen the window opens on: the corner's, or else the primary one.
WindowPlace RestoredWindowPlace(
    const Settings &stored, QSize defaultSize, const QList<QRect> &screens, bool positionsAllowed);
