/*
 * Checks that FormatHms writes a count of seconds as zero-padded hours, minutes and seconds,
 * letting hours grow past two digits.
 */
#include "FormatHms.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatHmsTest, HoursMinutesSeconds)
{
    const struct
    {
        int seconds;
        const char *text;
    } cases[] = { { 0, "00:00:00" }, { 59, "00:00:59" }, { 60, "00:01:00" }, { 3725, "01:02:05" },
        { 86399, "23:59:59" }, { 360000, "100:00:00" } };
    // Each case is tagged with its seconds, so a failure names the input; 360000 shows that hours
    // are not wrapped at 24 or capped at two digits.
    for (const auto &c : cases)
        EXPECT_EQ(FormatHms(c.seconds).toStdString(), c.text) << c.seconds;
}

} // namespace
