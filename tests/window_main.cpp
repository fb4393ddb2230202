// SPDX-License-Identifier: GPL-3.0-or-later
// Window tests run on one application object for the whole process.
#include "platform/window/application.h"
#include "ui/StartUp.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS(); // test discovery needs no display
    vcl::TApplication application(argc, argv);
    PrepareApplication();
    return RUN_ALL_TESTS();
}
