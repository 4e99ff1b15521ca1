#include <gtest/gtest.h>
// Replaced by this folder's tests.
TEST(menuPlaceholder, Builds) { SUCCEED(); }
