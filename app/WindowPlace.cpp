#include "WindowPlace.h"

#include "Settings.h"

#include <algorithm>

WindowPlace RestoredWindowPlace(
    const Settings &stored, QSize defaultSize, const QList<QRect> &screens, bool positionsAllowed)
{
    WindowPlace place;
    place.size = stored.WindowWidth > 0 ? QSize(stored.WindowWidth, stored.WindowHeight) : defaultSize;
    if (screens.isEmpty())
        return place;
    QRect screen = screens.first();
    if (positionsAllowed && stored.WindowLeft && stored.WindowTop) {
        // The title bar sits above the top edge: with the edge's middle on a screen it can be grabbed.
        const QPoint topMiddle(*stored.WindowLeft + place.size.width() / 2, *stored.WindowTop);
        const auto found = std::find_if(
            screens.begin(), screens.end(), [&](const QRect &area) { return area.contains(topMiddle); });
        if (found != screens.end()) {
            screen = *found;
            place.topLeft = QPoint(*stored.WindowLeft, *stored.WindowTop);
        }
    }
    place.size = place.size.boundedTo(screen.size());
    return place;
}
