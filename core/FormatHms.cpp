/*
 * Integer division wraps minutes and seconds at 60 and leaves hours unbounded.
 */
#include "FormatHms.h"

QString FormatHms(int seconds)
{
    const auto twoDigits = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return twoDigits(seconds / 60 / 60) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) + QLatin1Char(':')
        + twoDigits(seconds % 60);
}
