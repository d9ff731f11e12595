#pragma once

#include <QString>

/// Seconds as hours:minutes:seconds, each at least two digits: 3725 gives "01:02:05",
/// 100 hours give "100:00:00".
QString FormatHms(int seconds);
