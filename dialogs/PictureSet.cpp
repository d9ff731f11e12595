/*
 * Picks one of two resource names by the system's version number and turns the chosen name into a
 * resource path.
 */
#include "PictureSet.h"

bool UsesFirstPictureSet(int osVersionNumber)
{
    return osVersionNumber == 51 || osVersionNumber == 52;
}

QString PictureResource(int osVersionNumber, const char *firstSet, const char *secondSet)
{
    return QStringLiteral(":/") + QLatin1String(UsesFirstPictureSet(osVersionNumber) ? firstSet : secondSet);
}
