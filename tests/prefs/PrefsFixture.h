#pragma once

#include "TestHome.h"
#include "prefs/MOXPreferences.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Gives every test a HOME of its own under the test's HOME (or /tmp), so
// stores created by one test never meet another's.
class PrefsFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string home() const { return m_home ? m_home->path() : std::string(); }
    std::string configDir() const;
    std::string storeFile(const std::string& name) const;

    // A loaded per-user store named `name`.
    static MOXPreferences loaded(const std::string& name);

    static std::string readFile(const std::string& path);
    static void writeFile(const std::string& path, const std::string& content);
    static bool exists(const std::string& path);

    // The store's file as JSON through Python's plistlib ("" when python3 is missing;
    // "unreadable: ..." when plistlib rejects the file).
    static std::string plistAsJson(const std::string& path);
    static bool havePython();

private:
    std::unique_ptr<TestHome> m_home;
};
