#pragma once

#include <QString>

/// Windows of the program pick their pictures from one of two sets by the system's version number:
/// 51 and 52 take the first set, every other number the second.
bool UsesFirstPictureSet(int osVersionNumber);

/// The resource path of one of the two pictures, e.g. PictureResource(61, "icon5", "icon15") is ":/icon15".
QString PictureResource(int osVersionNumber, const char *firstSet, const char *secondSet);
