#include "text/text_helpers.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(TextHelpers, Placeholder) { EXPECT_EQ(FieldCount("", ','), 1); }
