// main() of the widget test programs: the viewer's own application object
// (with its default handler and services) on the offscreen platform, unless
// the environment names another.

#include "app/gui/application.h"
#include "app/startup_values.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    quillet::InitStartupValues();
    quillet::t_application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
