// The main of every test program that does not bring its own.
#include <gtest/gtest.h>

#include "test_support.h"

int main(int argc, char **argv)
{
    zt::reserveLowAddressSpace();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
