#pragma once

#include "support/TestGLContext.h"

#include "toolkit_gl/MOXTContext.h"
#include "toolkit_gl/MOXTglExt.h"

#include <gtest/gtest.h>

#include <cstring>

// A current GL context whose extension table is loaded into a toolkit context, for
// tests that drive the GL through the toolkit's loaders and effects.
class CGLToolkitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_gl.Failure(), "");
        std::memset(static_cast<void*>(&m_table), 0, sizeof m_table);
        m_table.loaded = false;
        m_table.LoadExtensions();
        m_context.pglesExt = &m_table;
    }

    CTestGLContext m_gl;
    CMOXTglExt m_table;
    SMOXTContext m_context;
};
