// main() of the Qt test programs: the one application object lives on main's
// stack, so it is destroyed before Qt's own static data (a static application
// object would be destroyed after it and crash at exit). Programs linked with
// the widgets get a QApplication, the others a QGuiApplication.

#ifdef QUILLET_TEST_WIDGETS
#include <QApplication>
using t_testapplication = QApplication;
#else
#include <QGuiApplication>
using t_testapplication = QGuiApplication;
#endif

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    t_testapplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
