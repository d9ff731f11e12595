#include "BrimResources.h"

#include <QtCore/qglobal.h>

void InitBrimResources()
{
    // Q_INIT_RESOURCE names the .qrc file; it must be used outside any namespace.
    Q_INIT_RESOURCE(resources);
}
