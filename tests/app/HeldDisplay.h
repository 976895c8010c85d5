#pragma once

// Xvfb resets itself whenever its last client leaves, and refuses connections while it does:
// a program started just after the previous one ended could not reach the display. A test
// program that runs the real executable holds a connection of its own for its whole run
// (check c_holdsDisplay in the fixture's SetUp).

#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace
{
class DisplayHolder : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_connection = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(m_connection), 0) << "no display";
    }
    void TearDown() override { xcb_disconnect(m_connection); }

private:
    xcb_connection_t* m_connection = nullptr;
};

const bool c_holdsDisplay = (::testing::AddGlobalTestEnvironment(new DisplayHolder), true);
} // namespace
