/*
 * Checks the conversions between UTF-8 std::string and QString, and that a widget application
 * exists for the UI tests.
 */
#include "plankat/ui/QtText.h"
#include "ui/UiFixture.h"

#include <gtest/gtest.h>

using namespace Plankat;

TEST(QtText, Utf8RoundTripKeepsCyrillicAndEmbeddedZero)
{
    // The explicit length keeps the zero byte and what follows it. 22 two-byte letters and two
    // spaces make 46 bytes; the zero, a three-byte "№", a space and "5" bring this to 52 bytes and
    // 28 QString units.
    const std::string text = std::string("Планируемый к ликвидации\0№ 5", 52);
    const QString q = ToQString(text);
    EXPECT_EQ(q.size(), 28);
    EXPECT_EQ(q.left(11), QString::fromUtf8("Планируемый"));
    EXPECT_EQ(ToUtf8(q), text);
}

TEST(QtText, WidgetsNeedAWidgetApplication)
{
    PlankatUiTest::EnsureWidgetApplication();
    EXPECT_TRUE(HasWidgetApplication());
}
