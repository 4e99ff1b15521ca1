#include <gtest/gtest.h>
// Replaced by this folder's tests.
TEST(oceanPlaceholder, Builds) { SUCCEED(); }
